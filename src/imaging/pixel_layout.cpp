/*
 * Computes and checks the row arithmetic of pixel rectangles. Packed fills in the format and
 * leaves the size and row length to Resized, while WithHeight keeps the row length, padding
 * included. CoveredBytes and IsConsistent both measure rows against PackedRowBytes.
 */
#include "imaging/pixel_layout.h"

#include <algorithm>

namespace QUOR::Impl {

PixelLayout PixelLayout::Packed(QUORDimension size, uint32_t componentCount, uint32_t bitDepth,
                                const ComponentOrder& order) {
  const PixelLayout pixel = {.componentCount = componentCount,
                             .bitDepth = bitDepth,
                             .bitsPerPixel = componentCount * bitDepth,
                             .order = order};
  return pixel.Resized(size);
}

PixelLayout PixelLayout::Resized(QUORDimension newSize) const {
  PixelLayout resized = *this;
  resized.size = newSize;
  resized.rowBytes = resized.PackedRowBytes();
  return resized;
}

PixelLayout PixelLayout::WithHeight(uint32_t height) const {
  PixelLayout band = *this;
  band.size.height = height;
  return band;
}

uint64_t PixelLayout::CoveredBytes() const {
  if (size.height == 0) return 0;
  const uint64_t lastRow = PackedRowBytes();
  // Divides because the product itself could wrap. Three rows of 16 bytes with 10 used cover 2 *
  // 16 + 10 = 42.
  if (rowBytes > (UINT64_MAX - lastRow) / size.height) return UINT64_MAX;
  return (size.height - 1) * rowBytes + lastRow;
}

bool PixelLayout::IsConsistent() const {
  if (componentCount == 0 || componentCount > kMaxComponents || bitDepth == 0) return false;
  // Filler counts as samples: 32 bits at depth 8 give places 0 to 3, even for three components.
  const uint32_t samplesPerPixel = bitsPerPixel / bitDepth;
  return componentCount <= samplesPerPixel && rowBytes >= PackedRowBytes() &&
         std::all_of(order.begin(), order.begin() + componentCount,
                     [&](uint32_t place) { return place < samplesPerPixel; });
}

}  // namespace QUOR::Impl
