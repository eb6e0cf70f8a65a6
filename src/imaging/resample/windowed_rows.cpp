/*
 * Makes target rows round by round: fetches the source rows under a round's taps, builds the
 * weights for just those rows and lets the tiles filter them. The source window and the vertical
 * filter are held by reference and must outlive this object.
 */
#include "imaging/resample/windowed_rows.h"

#include <algorithm>
#include <optional>

namespace QUOR::Impl {
namespace {

constexpr uint64_t kMaxRowsPerRound = 1024;

}  // namespace

WindowedRows::WindowedRows(SourceWindow& source, const AxisFilter& vertical,
                           const PixelLayout& target, Threading threading, ColumnPlan plan)
    : source_(source),
      plan_(std::move(plan)),
      vertical_(vertical),
      target_(target),
      tiles_(target, threading) {}

uint32_t WindowedRows::RowsPerRound(const SourceWindow& source, const PixelLayout& target) {
  if (!source.IsStreamed()) return kMaxRowsPerRound;
  // A stream of 3000 rows reduced to 1000 gives 43 rows, cut below to whole tiles unless that is
  // less than one tile; enlarging 100 rows to 1000 gives 1280, which the cap holds at 1024.
  const uint64_t rows =
      CeilDivide(kStreamedSourceRowsPerRound * target.size.height, source.Layout().size.height);
  if (rows < kTileRows) return static_cast<uint32_t>(rows);
  return static_cast<uint32_t>(std::min(rows - rows % kTileRows, kMaxRowsPerRound));
}

void WindowedRows::WriteRows(uint8_t* destination, Range rows) {
  const uint32_t rowsPerRound = RowsPerRound(source_, target_);
  for (size_t i = 0; i < rows.PieceCount(rowsPerRound); ++i) {
    const Range roundRows = rows.Piece(i, rowsPerRound);
    const HeldRows source = FetchSource(vertical_.SupportOfAll(roundRows));
    const WeightTable weights(vertical_, roundRows);
    // The taps of a target row over a run of alike rows add up to one, which reads the run once.
    std::optional<WeightTable> merged;
    if (source.HasRuns()) merged.emplace(weights, source.runStarts, WeightTable::MergeRuns{});
    // Merged weights count held runs from zero, not source rows, hence the first row of 0.
    tiles_.Run(plan_,
               {.rows = roundRows,
                .weights = merged ? *merged : weights,
                .firstSourceRow = source.HasRuns() ? 0 : source.firstRow,
                .source = source.pixels,
                .destination = destination + (roundRows.first - rows.first) * target_.rowBytes});
  }
}

}  // namespace QUOR::Impl
