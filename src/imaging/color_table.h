#pragma once

// From palette indices to colours.

#include "base/buffer.h"
#include "imaging/pixel_layout.h"

namespace QUOR::Impl {

// Gives each of `count` samples of 1, 2, 4 or 8 bits a byte of its own. They are packed from the
// most significant bit.
void UnpackSamples(const uint8_t* packed, uint32_t bitDepth, uint8_t* samples, size_t count);

// A palette whose entries are laid out as the pixels that they become.
class ColorTable {
 public:
  static constexpr uint32_t kMaxEntries = 256;

  // `palette` holds at most kMaxEntries triples of red, green and blue. A fourth component is
  // `alpha` in every entry.
  ColorTable(ByteView palette, uint32_t componentCount, const ComponentOrder& order = kNaturalOrder,
             uint8_t alpha = 0xFF);

  // Throws eQUORErrorInvalidValue for an index that the palette does not have.
  void Expand(const uint8_t* indices, uint8_t* pixels, size_t count) const;

 private:
  std::array<std::array<uint8_t, 4>, kMaxEntries> entries_{};
  size_t entryCount_;
  size_t pixelBytes_;
};

}  // namespace QUOR::Impl
