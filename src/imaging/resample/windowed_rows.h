#pragma once

#include "imaging/resample/row_way.h"
#include "imaging/resample/source_window.h"
#include "imaging/resample/tile_rounds.h"

namespace QUOR::Impl {

// About what a round reads of a stream.
constexpr uint64_t kStreamedSourceRowsPerRound = 128;

// The plain way: a round fetches all the source rows that its target rows draw on into the window,
// and its tiles filter them down and across.
class WindowedRows : public RowWay {
 public:
  WindowedRows(SourceWindow& source, const AxisFilter& vertical, const PixelLayout& target,
               Threading threading, ColumnPlan plan);

  // The rows in a round, which the first rounds' fetch follows.
  static uint32_t RowsPerRound(const SourceWindow& source, const PixelLayout& target);

  void WriteRows(uint8_t* destination, Range rows) final;

 protected:
  // The source rows `rows` as the plan's source side lays them out.
  virtual HeldRows FetchSource(Range rows) { return source_.FetchRuns(rows); }

  SourceWindow& source_;
  const ColumnPlan plan_;

 private:
  const AxisFilter& vertical_;
  PixelLayout target_;
  TileRounds tiles_;
};

}  // namespace QUOR::Impl
