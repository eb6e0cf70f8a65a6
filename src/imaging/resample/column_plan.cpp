#include "imaging/resample/column_plan.h"

#include "base/buffer.h"

namespace QUOR::Impl {
namespace {

// A tile's rows are long enough for the prefetcher, and its scratch stays in the second-level
// cache.
constexpr uint64_t kTileRowBytes = 4096;
// Neighbouring tiles both filter the source columns under four to six target columns.
constexpr uint64_t kMinTileWidth = 32;
// A tile whose columns draw on more of the source than this takes it in pieces, so that a strong
// reduction to a narrow target costs each task a few rows of this length, not of the source's.
constexpr size_t kMaxPieceBytes = 16384;
// The kept columns of the whole source, beyond which all columns are filtered down.
constexpr uint64_t kMaxKeptBytes = uint64_t{8} << 20;

}  // namespace

ColumnPlan ColumnPlan::Make(const AxisFilter& horizontal, const PixelLayout& source,
                            const PixelLayout& target, bool mayKeepColumns) {
  WeightTable weights(horizontal, {0, target.size.width});
  if (mayKeepColumns) {
    const uint64_t keptColumnBytes = uint64_t{source.BytesPerPixel()} * source.size.height;
    std::optional<Vector<uint32_t>> kept =
        weights.WeightedSamples(source.size.width, kMaxKeptBytes / keptColumnBytes);
    if (kept) {
      const PixelLayout keptSide =
          source.Resized({static_cast<uint32_t>(kept->size()), source.size.height});
      WeightTable renumbered(weights, *kept);
      return {std::move(renumbered), std::move(*kept), keptSide, target};
    }
  }
  return {std::move(weights), {}, source, target};
}

ColumnPlan::ColumnPlan(WeightTable weights, Vector<uint32_t> keptColumns,
                       const PixelLayout& sourceSide, const PixelLayout& target)
    : weights_(std::move(weights)), keptColumns_(std::move(keptColumns)), sourceSide_(sourceSide) {
  const Range columns = {0, target.size.width};
  const uint64_t tilesAcross =
      CeilDivide(std::max(sourceSide.PackedRowBytes(), target.PackedRowBytes()), kTileRowBytes);
  tileWidth_ = static_cast<uint32_t>(
      std::max(CeilDivide<uint64_t>(columns.Count(), tilesAcross), kMinTileWidth));

  const size_t pixelBytes = sourceSide.BytesPerPixel();
  pieceWidth_ = static_cast<uint32_t>(
      std::max<size_t>(kMaxPieceBytes / pixelBytes / kPieceAlignment, 1) * kPieceAlignment);
  const size_t tileTargetWidth = std::min(tileWidth_, columns.Count());
  size_t longestRow = tileTargetWidth * target.BytesPerPixel();
  for (size_t i = 0; i < columns.PieceCount(tileWidth_); ++i) {
    const Range support = weights_.SamplesOf(columns.Piece(i, tileWidth_));
    longestRow = std::max(longestRow, size_t{std::min(support.Count(), pieceWidth_)} * pixelBytes);
    if (support.Count() > pieceWidth_) {
      sumBytes_ = tileTargetWidth * sourceSide.componentCount * kMaxSumBytes;
    }
  }
  // An odd number of lines, so that the rows of a tile fall into different cache sets.
  scratchRowBytes_ = (CeilDivide(longestRow, kCacheLineBytes) | 1) * kCacheLineBytes;
}

}  // namespace QUOR::Impl
