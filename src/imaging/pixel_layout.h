#pragma once

#include <array>
#include <cstdint>

#include "base/checked.h"
#include "quor/types.h"

namespace QUOR::Impl {

constexpr uint32_t kMaxComponents = 8;

// For each component (the colours, then alpha) its place among the samples of a pixel.
using ComponentOrder = std::array<uint32_t, kMaxComponents>;
constexpr ComponentOrder kNaturalOrder = {0, 1, 2, 3, 4, 5, 6, 7};
constexpr ComponentOrder kBlueFirstOrder = {2, 1, 0, 3, 4, 5, 6, 7};

constexpr bool IsEmpty(QUORDimension size) { return size.width == 0 || size.height == 0; }

// How a rectangle of pixels lies in memory. Unlike a PixelPartInfo it knows its size and owns its
// order, so it is all that a stage needs besides the address. 16-bit samples are big-endian.
struct PixelLayout {
  // Pixels without filler in rows without padding.
  static PixelLayout Packed(QUORDimension size, uint32_t componentCount, uint32_t bitDepth = 8,
                            const ComponentOrder& order = kNaturalOrder);

  // The same pixels at another size, in rows without padding.
  PixelLayout Resized(QUORDimension newSize) const;
  // A band of the same rows.
  PixelLayout WithHeight(uint32_t height) const;

  uint32_t BytesPerSample() const { return bitDepth / 8; }
  uint32_t BytesPerPixel() const { return bitsPerPixel / 8; }
  uint64_t PackedRowBytes() const { return CeilDivide(uint64_t{size.width} * bitsPerPixel, 8); }
  uint64_t TotalBytes() const { return CheckedMultiply(rowBytes, size.height); }
  // From the first row's first byte to the last row's last pixel: all that a reader may touch,
  // since the last row need not carry its padding. UINT64_MAX if no memory could hold it.
  uint64_t CoveredBytes() const;

  // Whether every component lies inside its pixel and every pixel inside its row. A layout that
  // came from the host must pass before anything is read by it.
  bool IsConsistent() const;

  QUORDimension size;
  uint32_t componentCount = 0;
  uint32_t bitDepth = 8;      // Of one sample.
  uint32_t bitsPerPixel = 0;  // Filler included.
  uint64_t rowBytes = 0;      // Padding included.
  ComponentOrder order = kNaturalOrder;
};

// Somebody else's pixels.
struct PixelView {
  const uint8_t* Row(uint32_t y) const { return pixels + y * layout.rowBytes; }

  PixelLayout layout;
  const uint8_t* pixels = nullptr;
};

}  // namespace QUOR::Impl
