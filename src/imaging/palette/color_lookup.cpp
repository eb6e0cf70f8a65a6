/*
 * Builds a grid of octrees over all colours for one palette and answers lookups by walking it. The
 * constructor copies the palette by channels, fills 512 top cells and then splits the crowded
 * ones, with the eight children of a cell side by side in the same vector. A lookup follows the
 * bits of the colour down to a leaf and ranks the few candidates there, or the whole palette where
 * the leaf overflowed. Nothing changes after construction, so lookups are plain reads.
 */
#include "imaging/palette/color_lookup.h"

#include <algorithm>

namespace QUOR::Impl {
namespace {

constexpr int kTopSide = 32;
constexpr uint32_t kTopCellsPerAxis = 256 / kTopSide;
constexpr uint32_t kTopCells = kTopCellsPerAxis * kTopCellsPerAxis * kTopCellsPerAxis;
// Indices below this fit the 16 bits of firstChild. The 512 top cells leave room for 1984 splits.
constexpr uint32_t kMaxCells = 16384;
constexpr uint32_t kOctants = 8;

// Added to the rank of the transparent entry. Real ranks stay below 3 x 255 x 255 x 256.
constexpr int32_t kExcluded = 1 << 30;

// The octants of a cube are numbered with red as the high bit and blue as the low one.
Rgb Step(Rgb from, uint32_t octant, int distance) {
  for (int c = 0; c < 3; ++c) {
    if (octant & 4 >> c) from[c] = static_cast<uint8_t>(from[c] + distance);
  }
  return from;
}

// Undoes the index that LookupNearestPaletteEntry computes: cell 75 is 1 x 64 + 1 x 8 + 3, so its
// corner is (32, 32, 96).
Rgb TopCorner(uint32_t cell) {
  const auto start = [](uint32_t n) {
    return static_cast<uint8_t>(n % kTopCellsPerAxis * kTopSide);
  };
  return {start(cell / kTopCellsPerAxis / kTopCellsPerAxis), start(cell / kTopCellsPerAxis),
          start(cell)};
}

}  // namespace

ColorLookupTable::Cube ColorLookupTable::Cube::Child(uint32_t octant) const {
  return {Step(low, octant, side / 2), side / 2};
}

// Corners are the outermost colours inside the cube, hence side - 1: the last top cell ends at 224
// + 31 = 255, where a full side would wrap to 0.
Rgb ColorLookupTable::Cube::Corner(uint32_t octant) const { return Step(low, octant, side - 1); }

ColorLookupTable::ColorLookupTable(const PaletteRecord& palette) : entryCount_(palette.entryCount) {
  for (uint32_t i = 0; i < kMaxPaletteEntries; ++i) {
    red_[i] = palette.colors[i][0];
    green_[i] = palette.colors[i][1];
    blue_[i] = palette.colors[i][2];
    rankBase_[i] = static_cast<int32_t>(i) + (palette.transparentIndex == i ? kExcluded : 0);
  }

  cells_.reserve(kMaxCells);
  for (uint32_t at = 0; at < kTopCells; ++at) cells_.push_back(FillCell({TopCorner(at), kTopSide}));
  // The most crowded cells come first, in case the room runs out.
  for (uint32_t maxCandidates : {8, 7, 6}) {
    for (uint32_t at = 0; at < kTopCells; ++at) {
      if (!RefineCell(at, {TopCorner(at), kTopSide}, maxCandidates)) return;
    }
  }
}

inline int32_t ColorLookupTable::Rank(uint32_t index, int r, int g, int b) const {
  // The square of a difference of bytes fits 16 bits, which doubles the width of the vectors.
  const auto square = [](int difference) { return static_cast<uint16_t>(difference * difference); };
  const int32_t distance =
      square(red_[index] - r) + square(green_[index] - g) + square(blue_[index] - b);
  // Squared distance 5 at index 3 gives 5 x 256 + 3 = 1283; a cast to uint8_t gets the index back.
  return (distance << 8) + rankBase_[index];
}

uint8_t ColorLookupTable::LookupNearestPaletteEntry(Rgb color) const {
  const auto [r, g, b] = color;
  const Cell* cell =
      &cells_[(r / kTopSide * kTopCellsPerAxis + g / kTopSide) * kTopCellsPerAxis + b / kTopSide];
  // Top cells start at multiples of 32, so the five low bits of each channel choose the children,
  // 16 first. Cell 0 is a top cell and nobody's child, which frees 0 to mark a leaf.
  for (int half = kTopSide / 2; cell->firstChild != 0; half /= 2) {
    cell = &cells_[cell->firstChild + (r & half ? 4 : 0) + (g & half ? 2 : 0) + (b & half ? 1 : 0)];
  }
  if (cell->count > kMaxCandidates) return FindNearestPaletteEntryLinear(color);

  // The transparent entry ranks no lower than this, so it cannot win. With no other entry the
  // result is index 0.
  int32_t best = kExcluded;
  for (uint32_t i = 0; i < cell->count; ++i) {
    best = std::min(best, Rank(cell->candidates[i], r, g, b));
  }
  return static_cast<uint8_t>(best);
}

uint8_t ColorLookupTable::FindNearestPaletteEntryLinear(Rgb color) const {
  int32_t best = kExcluded;
  for (uint32_t i = 0; i < entryCount_; ++i) {
    best = std::min(best, Rank(i, color[0], color[1], color[2]));
  }
  return static_cast<uint8_t>(best);
}

ColorLookupTable::Cell ColorLookupTable::FillCell(const Cube& cube) const {
  Cell cell{};
  for (uint32_t octant = 0; octant < kOctants; ++octant) {
    const uint8_t nearest = FindNearestPaletteEntryLinear(cube.Corner(octant));
    if (std::ranges::count(std::span(cell.candidates).first(cell.count), nearest) == 0) {
      cell.candidates[cell.count++] = nearest;
    }
  }
  // A cube of side 2 or 1 consists of its corners alone, so its list is already complete.
  if (cube.side > 2) AddInnerCandidates(cube, cell);
  return cell;
}

// Adds, nearest first, the entries that beat all candidates at their own closest point of the cube.
void ColorLookupTable::AddInnerCandidates(const Cube& cube, Cell& cell) const {
  const Rgb high = cube.Corner(kOctants - 1);
  Channel r, g, b;
  std::array<int32_t, kMaxPaletteEntries> ranks;
  for (uint32_t i = 0; i < entryCount_; ++i) {
    // Clamping an entry to the cube gives the cube's point closest to it. An entry inside stays
    // where it is, at distance 0.
    r[i] = std::min<int16_t>(std::max<int16_t>(red_[i], cube.low[0]), high[0]);
    g[i] = std::min<int16_t>(std::max<int16_t>(green_[i], cube.low[1]), high[1]);
    b[i] = std::min<int16_t>(std::max<int16_t>(blue_[i], cube.low[2]), high[2]);
    ranks[i] = Rank(i, r[i], g[i], b[i]);
  }

  // Each round strikes out the entries that fail to beat a new candidate at their own point. A
  // candidate ties with itself and so drops out too.
  for (uint32_t tried = 0;;) {
    for (; tried < cell.count; ++tried) {
      const uint32_t candidate = cell.candidates[tried];
      for (uint32_t i = 0; i < entryCount_; ++i) {
        ranks[i] = ranks[i] < Rank(candidate, r[i], g[i], b[i]) ? ranks[i] : kExcluded;
      }
    }
    int32_t best = kExcluded;
    for (uint32_t i = 0; i < entryCount_; ++i) best = std::min(best, ranks[i]);
    // A ninth candidate only raises the count to 9, which marks the overflow; returning here keeps
    // the write below inside the array.
    if (best == kExcluded || ++cell.count > kMaxCandidates) return;
    cell.candidates[tried] = static_cast<uint8_t>(best);
  }
}

// Subdivides until no cell within has more than `maxCandidates`; false once the table is full.
bool ColorLookupTable::RefineCell(size_t at, const Cube& cube, uint32_t maxCandidates) {
  if (cells_[at].firstChild == 0) {
    // This also ends the recursion: at side 1 all corners coincide, which leaves one candidate.
    if (cells_[at].count <= maxCandidates) return true;
    if (cells_.size() + kOctants > kMaxCells) return false;
    // Taken before the children are pushed, while the size is still the index of the first.
    cells_[at].firstChild = static_cast<uint16_t>(cells_.size());
    for (uint32_t octant = 0; octant < kOctants; ++octant) {
      cells_.push_back(FillCell(cube.Child(octant)));
    }
  }
  for (uint32_t octant = 0; octant < kOctants; ++octant) {
    if (!RefineCell(cells_[at].firstChild + octant, cube.Child(octant), maxCandidates))
      return false;
  }
  return true;
}

}  // namespace QUOR::Impl
