#pragma once

#include <iosfwd>

#include "support/memory_stream.h"

namespace QUOR::Test {

// Pixels as a host holds them. `bytes` is exactly as large as described.
struct Image {
  // Black, in the natural order, without filler or padding.
  static Image Blank(QUORDimension size, uint32_t componentCount, uint32_t bitDepth = 8);

  uint8_t* Row(uint32_t y) { return bytes.data() + y * rowBytes; }
  const uint8_t* Row(uint32_t y) const { return bytes.data() + y * rowBytes; }

  // Component c of a pixel, found through the order, at any depth up to 16 bits.
  uint32_t At(uint32_t x, uint32_t y, uint32_t c) const;
  void Set(uint32_t x, uint32_t y, uint32_t c, uint32_t value);

  // The same samples laid out another way; filler and padding are 0xEE.
  Image Rearranged(const std::vector<uint32_t>& newOrder, uint32_t samplesPerPixel = 0,
                   uint32_t padding = 0) const;
  Image Cropped(QUORPoint origin, QUORDimension part) const;
  // Only these components, in this order.
  Image Picked(const std::vector<uint32_t>& components) const;

  QUORDimension size;
  uint32_t componentCount = 0;
  uint32_t bitDepth = 8;
  uint32_t bitsPerPixel = 0;
  uint64_t rowBytes = 0;
  std::vector<uint32_t> order;
  ByteVector bytes;
};

// Every sample random: shows misplaced bytes.
Image NoiseImage(QUORDimension size, uint32_t componentCount, uint32_t bitDepth = 8,
                 uint32_t seed = 1);
// Soft waves, different in each component, with a little grain: what lossy codecs are made for.
Image SmoothImage(QUORDimension size, uint32_t componentCount, uint32_t bitDepth = 8);

// These compare samples, whatever the two layouts are. Different sizes or component counts throw.
uint32_t MaxDifference(const Image& a, const Image& b);
double Psnr(const Image& a, const Image& b);

}  // namespace QUOR::Test

namespace QUOR {
std::ostream& operator<<(std::ostream& out, QUORDimension size);
}
