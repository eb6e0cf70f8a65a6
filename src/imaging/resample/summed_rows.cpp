/*
 * Target rows are made in rounds: the accumulator, which reads the stream, fills a buffer with
 * rows that have the target's height but still the source's width, and the tiles then filter these
 * across into the destination.
 */
#include "imaging/resample/summed_rows.h"

#include <algorithm>

namespace QUOR::Impl {
namespace {

// The source rows that a target row of a stream may span before they are summed as they come.
constexpr uint64_t kMaxWindowBytes = uint64_t{8} << 20;
constexpr uint64_t kMaxOpenRows = 8;

}  // namespace

// Holds the window by reference, so its owner must outlive this object.
SummedRows::SummedRows(SourceWindow& source, VerticalAccumulator accumulator,
                       Buffer<uint8_t> accumulated, const PixelLayout& target, Threading threading,
                       ColumnPlan plan)
    : source_(source),
      accumulator_(std::move(accumulator)),
      target_(target),
      plan_(std::move(plan)),
      tiles_(target, threading),
      accumulated_(std::move(accumulated)) {}

uint32_t SummedRows::RowsPerRound(const PixelLayout& source) {
  // Rows of 1 MiB give rounds of 8; a row above 8 MiB would give 0, hence the lower bound of 1.
  return static_cast<uint32_t>(
      std::clamp<uint64_t>(kMaxWindowBytes / source.rowBytes, 1, kTileRows));
}

bool SummedRows::Suits(const SourceWindow& source, const AxisFilter& vertical,
                       const PixelLayout& target) {
  if (!source.IsStreamed()) return false;
  const PixelLayout& layout = source.Layout();
  // The middle target row stands for them all.
  const uint64_t supportRows = vertical.Support(target.size.height / 2).Count();
  // With a support of 400 rows, reducing 10000 rows to 100 passes the second test, as 40000 is at
  // most 80000; the average source row then adds to 4 target rows.
  return supportRows * layout.rowBytes > kMaxWindowBytes &&
         supportRows * target.size.height <= kMaxOpenRows * layout.size.height;
}

void SummedRows::WriteRows(uint8_t* destination, Range rows) {
  const PixelLayout& source = source_.Layout();
  const uint32_t rowsPerRound = RowsPerRound(source);
  const IdentityFilter copy;
  for (size_t i = 0; i < rows.PieceCount(rowsPerRound); ++i) {
    const Range roundRows = rows.Piece(i, rowsPerRound);
    const size_t bytes = size_t{roundRows.Count()} * source.rowBytes;
    if (accumulated_.size() < bytes) accumulated_ = Buffer<uint8_t>(bytes);
    accumulator_.Produce(source_, roundRows, accumulated_.data());
    // The buffer's rows are already numbered as target rows, so the identity weights take each one
    // as it is.
    tiles_.Run(plan_,
               {.rows = roundRows,
                .weights = WeightTable(copy, roundRows),
                .firstSourceRow = roundRows.first,
                .source = accumulated_.data(),
                .destination = destination + (roundRows.first - rows.first) * target_.rowBytes});
  }
}

}  // namespace QUOR::Impl
