#pragma once

// From palette indices to colours.

#include "base/buffer.h"
#include "imaging/palette/color.h"

namespace QUOR::Impl {

// Gives each of `count` samples of 1, 2, 4 or 8 bits a byte of its own. They are packed from the
// most significant bit.
void UnpackSamples(const uint8_t* packed, uint32_t bitDepth, uint8_t* samples, size_t count);

// For each index, the pixel that it becomes.
using PixelTable = std::array<std::array<uint8_t, 4>, kMaxPaletteEntries>;

// Writes the first `pixelBytes`, 3 or 4, of each index's entry.
void LookUpPixels(const PixelTable& table, size_t pixelBytes, const uint8_t* indices,
                  uint8_t* pixels, size_t count);

// A palette whose entries are laid out as the pixels that they become.
class ColorTable {
 public:
  // `palette` holds at most 256 triples of red, green and blue. A fourth component is
  // `alpha` in every entry.
  ColorTable(ByteView palette, uint32_t componentCount, const ComponentOrder& order = kNaturalOrder,
             uint8_t alpha = kOpaque);

  // Throws eQUORErrorInvalidValue for an index that the palette does not have.
  void Expand(const uint8_t* indices, uint8_t* pixels, size_t count) const;

 private:
  PixelTable entries_{};
  size_t entryCount_;
  size_t pixelBytes_;
};

}  // namespace QUOR::Impl
