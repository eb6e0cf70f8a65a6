#pragma once

#include "imaging/resample/row_way.h"
#include "imaging/resample/tile_rounds.h"
#include "imaging/resample/vertical_accumulator.h"

namespace QUOR::Impl {

// The way of a strong reduction from a stream, where a target row would span more of the source
// than a window should hold: a VerticalAccumulator sums the rows down the columns as they arrive,
// and the tiles filter its rows across only.
class SummedRows final : public RowWay {
 public:
  // `accumulated` holds the first round's rows.
  SummedRows(SourceWindow& source, VerticalAccumulator accumulator, Buffer<uint8_t> accumulated,
             const PixelLayout& target, Threading threading, ColumnPlan plan);

  // Whether the resampler takes this way: where a target row would span more than 8 MB of a
  // stream, and each source row adds to few target rows, as in a reduction; under a blur every one
  // of its taps is a target row of its own.
  static bool Suits(const SourceWindow& source, const AxisFilter& vertical,
                    const PixelLayout& target);

  static uint32_t RowsPerRound(const PixelLayout& source);

  void WriteRows(uint8_t* destination, Range rows) override;

 private:
  SourceWindow& source_;
  VerticalAccumulator accumulator_;
  PixelLayout target_;
  const ColumnPlan plan_;
  TileRounds tiles_;
  Buffer<uint8_t> accumulated_;  // Rows filtered down the columns, for a round of tiles.
};

}  // namespace QUOR::Impl
