/*
 * Cuts a round of target rows into a grid of tiles and filters them on the calling thread or on
 * the pool. Run sizes the shared scratch first, then hands out tile indices, which DescribeTile
 * turns into pointers, weights and one slot of that scratch. Tiles that run at the same time need
 * different slots, as nothing locks them.
 */
#include "imaging/resample/tile_rounds.h"

#include <algorithm>
#include <atomic>

#include "platform/processor.h"
#include "threading/parallel_for.h"

namespace QUOR::Impl {
namespace {

// The scratch of all tasks together, beyond which fewer of them run at once: enough for every
// processor of a large machine as long as tiles draw on a few kilobytes of each source row.
constexpr size_t kMaxScratchBytes = size_t{8} << 20;

template <class Byte>
TileSide<Byte> DescribeSide(const PixelLayout& layout, Byte* firstRow, Range columns) {
  // Samples per pixel count filler too: 32 bits at a depth of 8 give 4, even with three
  // components. The order is passed as a pointer, so what it points at must outlive the tile.
  return {.pixels = firstRow + size_t{columns.first} * layout.BytesPerPixel(),
          .rowBytes = layout.rowBytes,
          .width = columns.Count(),
          .samplesPerPixel = layout.bitsPerPixel / layout.bitDepth,
          .order = layout.order.data()};
}

}  // namespace

void TileRounds::Run(const ColumnPlan& plan, const Round& round) {
  const size_t tiles =
      round.rows.PieceCount(kTileRows) * CeilDivide(target_.size.width, plan.TileWidth());
  const size_t slotBytes = kTileScratchAreas * kTileRows * plan.ScratchRowBytes() + plan.SumBytes();
  const size_t parallelSlots =
      threading_ == Threading::kPool ? GXThreading::ParallelSlots(tiles) : 1;
  // A slot of 3 MiB allows two tasks; one above 8 MiB would divide to zero, so at least one slot
  // remains.
  const size_t slots = std::min(parallelSlots, std::max<size_t>(kMaxScratchBytes / slotBytes, 1));
  const size_t scratchBytes = slots * slotBytes;
  // Grows only, so later rounds of the same or a smaller need allocate nothing.
  if (scratch_.size() < scratchBytes) scratch_ = AlignedBuffer<uint8_t>(scratchBytes);

  const auto filterTile = UseAvx2() ? FilterTile<Avx2> : FilterTile<Sse2>;
  const auto run = [&](size_t index, size_t slot) {
    filterTile(DescribeTile(plan, round, index, scratch_.data() + slot * slotBytes));
  };
  if (slots == 1) {
    for (size_t index = 0; index < tiles; ++index) run(index, 0);
  } else if (slots == parallelSlots) {
    GXThreading::ParallelFor("resamplerow", tiles, run);
  } else {
    // Each of fewer tasks than there are processors takes one tile after another.
    std::atomic<size_t> nextTile{0};
    // The task's own index serves as its slot, and the atomic increment gives each tile to exactly
    // one task.
    GXThreading::ParallelFor("resamplerow", slots, [&](size_t slot) {
      for (size_t index = nextTile++; index < tiles; index = nextTile++) run(index, slot);
    });
  }
}

Tile TileRounds::DescribeTile(const ColumnPlan& plan, const Round& round, size_t index,
                              uint8_t* scratch) const {
  const Range allColumns = {0, target_.size.width};
  // Tiles are numbered row by row: with three across, index 7 is the third band of rows and the
  // second piece of columns.
  const size_t tilesAcross = allColumns.PieceCount(plan.TileWidth());
  const Range rows = round.rows.Piece(index / tilesAcross, kTileRows);
  const Range columns = allColumns.Piece(index % tilesAcross, plan.TileWidth());
  const Range sourceColumns = plan.Weights().SamplesOf(columns);
  uint8_t* destination = round.destination + (rows.first - round.rows.first) * target_.rowBytes;
  const size_t scratchRowBytes = plan.ScratchRowBytes();
  return {.source = DescribeSide(plan.SourceSide(), round.source, sourceColumns),
          .target = DescribeSide(target_, destination, columns),
          .height = rows.Count(),
          .componentCount = target_.componentCount,
          .bytesPerSample = target_.BytesPerSample(),
          .columns = plan.Weights().At(columns.first),
          .rows = round.weights.At(rows.first),
          .left = sourceColumns.first,
          .top = round.firstSourceRow,
          .scratch = scratch,
          .scratchRowBytes = scratchRowBytes,
          .pieceWidth = plan.PieceWidth(),
          .sums = scratch + kTileScratchAreas * kTileRows * scratchRowBytes};
}

}  // namespace QUOR::Impl
