#include "imaging/resample/separable_resampler.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/processor.h"
#include "threading/parallel_for.h"

namespace QUOR::Impl {
namespace {

// A tile's rows are long enough for the prefetcher, and its scratch stays in the second-level
// cache.
constexpr uint64_t kTileRowBytes = 4096;
// Neighbouring tiles both filter the source columns under four to six target columns.
constexpr uint64_t kMinTileWidth = 32;
constexpr uint64_t kStreamedSourceRowsPerRound = 128;
constexpr uint64_t kMaxRowsPerRound = 1024;
// A tile whose columns draw on more of the source than this takes it in pieces, so that a strong
// reduction to a narrow target costs each task a few rows of this length, not of the source's.
constexpr size_t kMaxPieceBytes = 16384;
// The scratch of all tasks together, beyond which fewer of them run at once: enough for every
// processor of a large machine as long as tiles draw on a few kilobytes of each source row.
constexpr size_t kMaxScratchBytes = size_t{8} << 20;
// The source rows that a target row of a stream may span before they are summed as they come.
constexpr uint64_t kMaxWindowBytes = uint64_t{8} << 20;
// Summing pays where a source row adds to few target rows, as in a reduction; under a blur every
// one of its taps is a target row of its own.
constexpr uint64_t kMaxOpenRows = 8;
// The kept columns of the whole source, beyond which all columns are filtered down.
constexpr uint64_t kMaxKeptBytes = uint64_t{8} << 20;

template <class Byte>
TileSide<Byte> DescribeSide(const PixelLayout& layout, Byte* firstRow, Range columns) {
  return {.pixels = firstRow + size_t{columns.first} * layout.BytesPerPixel(),
          .rowBytes = layout.rowBytes,
          .width = columns.Count(),
          .samplesPerPixel = layout.bitsPerPixel / layout.bitDepth,
          .order = layout.order.data()};
}

}  // namespace

SeparableResampler::SeparableResampler(SourceWindow source, const PixelLayout& target,
                                       FilterPair filters, Threading threading)
    : Resampler(target, source),
      source_(std::move(source)),
      target_(target),
      filters_(std::move(filters)),
      threading_(threading) {}

void SeparableResampler::WriteRows(uint8_t* destination, Range rows) {
  if (accumulator_ || SpansTooMuchOfAStream()) return AccumulateRows(destination, rows);
  const uint32_t rowsPerRound = RowsPerRound();
  for (size_t i = 0; i < rows.PieceCount(rowsPerRound); ++i) {
    const Range roundRows = rows.Piece(i, rowsPerRound);
    const Range sourceRows = filters_.vertical->SupportOfAll(roundRows);
    const uint8_t* source = FetchSource(sourceRows);
    RunRound({.rows = roundRows,
              .weights = WeightTable(*filters_.vertical, roundRows),
              .firstSourceRow = sourceRows.first,
              .source = source,
              .destination = destination + (roundRows.first - rows.first) * target_.rowBytes});
  }
}

bool SeparableResampler::SpansTooMuchOfAStream() const {
  if (!source_.IsStreamed()) return false;
  const PixelLayout& source = source_.Layout();
  const uint64_t supportRows = filters_.vertical->Support(target_.size.height / 2).Count();
  return supportRows * source.rowBytes > kMaxWindowBytes &&
         supportRows * target_.size.height <= kMaxOpenRows * source.size.height;
}

// Rounds of rows that were filtered down the columns already, so that the tiles filter them across
// only.
void SeparableResampler::AccumulateRows(uint8_t* destination, Range rows) {
  const PixelLayout& source = source_.Layout();
  if (!accumulator_) accumulator_.emplace(source, *filters_.vertical, target_.size.height);
  const auto rowsPerRound =
      static_cast<uint32_t>(std::clamp<uint64_t>(kMaxWindowBytes / source.rowBytes, 1, kTileRows));
  const IdentityFilter copy;
  for (size_t i = 0; i < rows.PieceCount(rowsPerRound); ++i) {
    const Range roundRows = rows.Piece(i, rowsPerRound);
    const size_t bytes = size_t{roundRows.Count()} * source.rowBytes;
    if (accumulated_.size() < bytes) accumulated_ = Buffer<uint8_t>(bytes);
    accumulator_->Produce(source_, roundRows, accumulated_.data());
    if (!columnWeights_) PlanColumns();
    RunRound({.rows = roundRows,
              .weights = WeightTable(copy, roundRows),
              .firstSourceRow = roundRows.first,
              .source = accumulated_.data(),
              .destination = destination + (roundRows.first - rows.first) * target_.rowBytes});
  }
}

uint32_t SeparableResampler::RowsPerRound() const {
  if (!source_.IsStreamed()) return kMaxRowsPerRound;
  const uint64_t rows =
      CeilDivide(kStreamedSourceRowsPerRound * target_.size.height, source_.Layout().size.height);
  if (rows < kTileRows) return static_cast<uint32_t>(rows);
  return static_cast<uint32_t>(std::min(rows - rows % kTileRows, kMaxRowsPerRound));
}

void SeparableResampler::PlanColumns() {
  const Range columns = {0, target_.size.width};
  columnWeights_.emplace(*filters_.horizontal, columns);
  sourceSide_ = source_.Layout();
  // Gathering the columns costs more than filtering them unless each source row makes several
  // target rows; summed rows have been filtered down every column already.
  if (target_.size.height > sourceSide_.size.height && !accumulator_) {
    const uint64_t keptColumnBytes =
        uint64_t{sourceSide_.BytesPerPixel()} * sourceSide_.size.height;
    keptColumns_ = columnWeights_->KeepWeightedSamples(sourceSide_.size.width,
                                                       kMaxKeptBytes / keptColumnBytes);
    if (!keptColumns_.empty()) {
      sourceSide_ = sourceSide_.Resized(
          {static_cast<uint32_t>(keptColumns_.size()), sourceSide_.size.height});
      keptRows_ = Buffer<uint8_t>(sourceSide_.TotalBytes());
    }
  }

  const PixelLayout& source = sourceSide_;
  const uint64_t tilesAcross =
      CeilDivide(std::max(source.PackedRowBytes(), target_.PackedRowBytes()), kTileRowBytes);
  tileWidth_ = static_cast<uint32_t>(
      std::max(CeilDivide<uint64_t>(columns.Count(), tilesAcross), kMinTileWidth));

  const size_t pixelBytes = source.BytesPerPixel();
  pieceWidth_ = static_cast<uint32_t>(
      std::max<size_t>(kMaxPieceBytes / pixelBytes / kPieceAlignment, 1) * kPieceAlignment);
  const size_t tileTargetWidth = std::min(tileWidth_, columns.Count());
  size_t longestRow = tileTargetWidth * target_.BytesPerPixel();
  for (size_t i = 0; i < columns.PieceCount(tileWidth_); ++i) {
    const Range support = columnWeights_->SamplesOf(columns.Piece(i, tileWidth_));
    longestRow = std::max(longestRow, size_t{std::min(support.Count(), pieceWidth_)} * pixelBytes);
    if (support.Count() > pieceWidth_)
      sumBytes_ = tileTargetWidth * source.componentCount * kMaxSumBytes;
  }
  // An odd number of lines, so that the rows of a tile fall into different cache sets.
  scratchRowBytes_ = (CeilDivide(longestRow, kCacheLineBytes) | 1) * kCacheLineBytes;
}

// The first of `rows` as the tiles read them.
const uint8_t* SeparableResampler::FetchSource(Range rows) {
  if (columnWeights_ && keptColumns_.empty()) return source_.Fetch(rows);
  if (!columnWeights_ || keptRowsEnd_ < rows.end) {
    const Range missing = {std::max(keptRowsEnd_, rows.first), rows.end};
    // The source comes first: a file that lies about its size fails before anything is planned.
    const uint8_t* fetched = source_.Fetch(missing);
    if (!columnWeights_) PlanColumns();
    if (keptColumns_.empty()) return fetched;
    KeepColumns(fetched, {missing.first, source_.Held().end});
  }
  return keptRows_.data() + rows.first * sourceSide_.rowBytes;
}

// Gathers the kept columns of `sourceRows`, which follow those gathered before, and are all that
// the window holds from the first of them on. It holds nothing after.
void SeparableResampler::KeepColumns(const uint8_t* rows, Range sourceRows) {
  const PixelLayout& source = source_.Layout();
  const size_t pixelBytes = source.BytesPerPixel();
  for (uint32_t y = sourceRows.first; y < sourceRows.end; ++y) {
    const uint8_t* from = rows + (y - sourceRows.first) * source.rowBytes;
    uint8_t* to = keptRows_.data() + y * sourceSide_.rowBytes;
    for (const uint32_t column : keptColumns_) {
      std::memcpy(to, from + size_t{column} * pixelBytes, pixelBytes);
      to += pixelBytes;
    }
  }
  keptRowsEnd_ = sourceRows.end;
  source_.Release();
}

void SeparableResampler::RunRound(const Round& round) {
  const size_t tiles =
      round.rows.PieceCount(kTileRows) * CeilDivide(target_.size.width, tileWidth_);
  const size_t slotBytes = kTileScratchAreas * kTileRows * scratchRowBytes_ + sumBytes_;
  const size_t parallelSlots =
      threading_ == Threading::kPool ? GXThreading::ParallelSlots(tiles) : 1;
  const size_t slots = std::min(parallelSlots, std::max<size_t>(kMaxScratchBytes / slotBytes, 1));
  const size_t scratchBytes = slots * slotBytes;
  if (scratch_.size() < scratchBytes) scratch_ = AlignedBuffer<uint8_t>(scratchBytes);

  const auto filterTile = UseAvx2() ? FilterTile<Avx2> : FilterTile<Sse2>;
  const auto run = [&](size_t index, size_t slot) {
    filterTile(DescribeTile(round, index, scratch_.data() + slot * slotBytes));
  };
  if (slots == 1) {
    for (size_t index = 0; index < tiles; ++index) run(index, 0);
  } else if (slots == parallelSlots) {
    GXThreading::ParallelFor("resamplerow", tiles, run);
  } else {
    // Each of fewer tasks than there are processors takes one tile after another.
    std::atomic<size_t> nextTile{0};
    GXThreading::ParallelFor("resamplerow", slots, [&](size_t slot) {
      for (size_t index = nextTile++; index < tiles; index = nextTile++) run(index, slot);
    });
  }
}

Tile SeparableResampler::DescribeTile(const Round& round, size_t index, uint8_t* scratch) const {
  const Range allColumns = {0, target_.size.width};
  const size_t tilesAcross = allColumns.PieceCount(tileWidth_);
  const Range rows = round.rows.Piece(index / tilesAcross, kTileRows);
  const Range columns = allColumns.Piece(index % tilesAcross, tileWidth_);
  const Range sourceColumns = columnWeights_->SamplesOf(columns);
  uint8_t* destination = round.destination + (rows.first - round.rows.first) * target_.rowBytes;
  return {.source = DescribeSide(sourceSide_, round.source, sourceColumns),
          .target = DescribeSide(target_, destination, columns),
          .height = rows.Count(),
          .componentCount = target_.componentCount,
          .bytesPerSample = target_.BytesPerSample(),
          .columns = columnWeights_->At(columns.first),
          .rows = round.weights.At(rows.first),
          .left = sourceColumns.first,
          .top = round.firstSourceRow,
          .scratch = scratch,
          .scratchRowBytes = scratchRowBytes_,
          .pieceWidth = pieceWidth_,
          .sums = scratch + kTileScratchAreas * kTileRows * scratchRowBytes_};
}

}  // namespace QUOR::Impl
