#pragma once

#include <optional>

#include "base/buffer.h"
#include "imaging/resample/axis_filter.h"
#include "imaging/resample/source_window.h"
#include "imaging/resample/vertical_accumulator.h"
#include "imaging/resampler.h"

namespace QUOR::Impl {

// Runs a pair of filters over an image, the vertical one first.
//
// The target is made in rounds. A round fetches the source rows that it needs, on the calling
// thread, and cuts its target rows into tiles, which are independent of each other.
class SeparableResampler final : public Resampler {
 public:
  SeparableResampler(SourceWindow source, const PixelLayout& target, FilterPair filters,
                     Threading threading);

 private:
  struct Round {
    Range rows;
    const WeightTable& weights;
    uint32_t firstSourceRow;
    const uint8_t* source;
    uint8_t* destination;
  };

  void WriteRows(uint8_t* destination, Range rows) override;
  void AccumulateRows(uint8_t* destination, Range rows);
  bool SpansTooMuchOfAStream() const;
  void PlanColumns();
  const uint8_t* FetchSource(Range rows);
  void KeepColumns(const uint8_t* rows, Range sourceRows);
  uint32_t RowsPerRound() const;
  void RunRound(const Round& round);
  Tile DescribeTile(const Round& round, size_t index, uint8_t* scratch) const;

  SourceWindow source_;
  PixelLayout target_;
  FilterPair filters_;
  Threading threading_;

  std::optional<WeightTable> columnWeights_;
  // Where the target columns draw on few of the source's, as in a reduction by tens of thousands,
  // the rows are filtered down those columns only, which are gathered side by side as the rows
  // arrive. The column weights then count the kept columns.
  Vector<uint32_t> keptColumns_;
  Buffer<uint8_t> keptRows_;  // Of the whole source, sourceSide_'s rowBytes apart.
  uint32_t keptRowsEnd_ = 0;  // Past the last row gathered.
  PixelLayout sourceSide_;    // What the tiles read: the source, or its kept columns.
  std::optional<VerticalAccumulator> accumulator_;
  Buffer<uint8_t> accumulated_;  // Rows filtered down the columns, for a round of tiles.
  uint32_t tileWidth_ = 0;
  size_t scratchRowBytes_ = 0;
  uint32_t pieceWidth_ = 0;
  size_t sumBytes_ = 0;  // For tiles that take the source in pieces.
  AlignedBuffer<uint8_t> scratch_;
};

}  // namespace QUOR::Impl
