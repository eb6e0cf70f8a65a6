#pragma once

#include "base/buffer.h"
#include "imaging/palette/color.h"

namespace QUOR::Impl {

// Finds the palette entry nearest to a colour, never the transparent one, and of equally near ones
// the first. It is a grid over the colour cube, finer where entries crowd, whose cells list the few
// entries that can win there. A cell can miss an entry that wins only a sliver of it, so a rare
// colour gets the second nearest; a colour that is in the palette is always found.
class ColorLookupTable {
 public:
  explicit ColorLookupTable(const PaletteRecord& palette);

  uint8_t LookupNearestPaletteEntry(Rgb color) const;

 private:
  static constexpr uint32_t kMaxCandidates = 8;

  struct Cell {
    std::array<uint8_t, kMaxCandidates> candidates;
    uint16_t count;       // Above kMaxCandidates: too many, search the whole palette.
    uint16_t firstChild;  // Of eight in a row; 0 if the cell is not subdivided.
  };

  struct Cube {
    Cube Child(uint32_t octant) const;
    Rgb Corner(uint32_t octant) const;

    Rgb low;
    int side;
  };

  // A rank orders entries by their squared distance from a point and then by their index, which is
  // its low byte.
  int32_t Rank(uint32_t index, int r, int g, int b) const;
  uint8_t FindNearestPaletteEntryLinear(Rgb color) const;
  Cell FillCell(const Cube& cube) const;
  void AddInnerCandidates(const Cube& cube, Cell& cell) const;
  bool RefineCell(size_t at, const Cube& cube, uint32_t maxCandidates);

  // The palette by channels, for loops that compile to vectors.
  using Channel = std::array<int16_t, kMaxPaletteEntries>;
  Channel red_;
  Channel green_;
  Channel blue_;
  std::array<int32_t, kMaxPaletteEntries> rankBase_;
  uint32_t entryCount_;
  Vector<Cell> cells_;
};

// Remembers the table's answers for one thread. Colours within 64 steps of each other on every
// channel never compete for a slot, and the colours of a stretch of pixels mostly lie that close.
class NearestColorCache {
 public:
  explicit NearestColorCache(const ColorLookupTable& table)
      : table_(&table), slots_(Buffer<uint32_t>::Zeroed(kSlotCount)) {
    slots_[0] = table.LookupNearestPaletteEntry(kBlack);  // Elsewhere black matches no colour.
  }

  static uint32_t SlotOf(uint32_t color) {
    return (color >> 4 & 0x3F000) | (color >> 2 & 0xFC0) | (color & 0x3F);
  }

  uint8_t Nearest(uint32_t color) { return Nearest(color, SlotOf(color)); }
  uint8_t Nearest(uint32_t color, uint32_t slot) {
    uint32_t& answer = slots_[slot];
    if (answer >> 8 != color) [[unlikely]] {
      answer = color << 8 | table_->LookupNearestPaletteEntry(UnpackColor(color));
    }
    return static_cast<uint8_t>(answer);
  }

 private:
  static constexpr size_t kSlotCount = 64 * 64 * 64;

  const ColorLookupTable* table_;
  Buffer<uint32_t> slots_;  // The colour, then its index in the low byte.
};

}  // namespace QUOR::Impl
