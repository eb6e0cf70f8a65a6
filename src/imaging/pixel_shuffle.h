#pragma once

#include <cstddef>
#include <cstdint>

namespace QUOR::Impl {

struct PixelLayout;

// Copies pixels of 8-bit samples into another arrangement: reordered, with samples dropped or
// repeated, or with a constant one added.
struct PixelShuffle {
  static constexpr uint32_t kConstant = UINT32_MAX;

  // Touches no byte outside the two runs of pixels, which must not overlap.
  void Apply(const uint8_t* source, uint8_t* target, size_t count) const;

  uint32_t sourceBytes;  // Of one pixel.
  uint32_t targetBytes;  // 1 to 4.
  uint32_t places[4];    // For each byte of a target pixel: a byte of the source's, or kConstant.
  uint8_t constant = 0;
};

// Whether the pixels are in the natural order and without filler. The rows may be padded.
bool HasPackedPixels(const PixelLayout& layout);
// Copies `count` pixels of 8- or 16-bit samples into the natural order, without filler.
void PackPixels(const PixelLayout& layout, const uint8_t* source, uint8_t* target, size_t count);

// Does as many leading pixels as whole vectors can reach, and answers with their number.
size_t ShufflePixelsAvx2(const PixelShuffle& shuffle, const uint8_t* source, uint8_t* target,
                         size_t count);

}  // namespace QUOR::Impl
