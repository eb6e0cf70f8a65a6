#include "formats/png/row_packer.h"

#include <algorithm>
#include <cstring>

namespace QUOR::Impl {
namespace {

template <size_t kSampleBytes>
void Pack(const PixelLayout& layout, const uint8_t* from, uint8_t* to) {
  const size_t width = layout.size.width;
  const size_t fromStep = layout.BytesPerPixel();
  const size_t toStep = layout.componentCount * kSampleBytes;
  for (size_t c = 0; c < layout.componentCount; ++c) {
    const uint8_t* samples = from + layout.order[c] * kSampleBytes;
    for (size_t x = 0; x < width; ++x) {
      std::memcpy(to + x * toStep + c * kSampleBytes, samples + x * fromStep, kSampleBytes);
    }
  }
}

}  // namespace

RowPacker::RowPacker(const PixelView& image)
    : image_(image),
      packed_(PixelLayout::Packed(image.layout.size, image.layout.componentCount,
                                  image.layout.bitDepth)) {
  const auto order = std::span(image.layout.order).first(packed_.componentCount);
  if (image.layout.bitsPerPixel != packed_.bitsPerPixel ||
      !std::equal(order.begin(), order.end(), kNaturalOrder.begin())) {
    twoRows_ = Buffer<uint8_t>(2 * RowBytes());
  }
}

const uint8_t* RowPacker::Row(uint32_t y) {
  if (twoRows_.empty()) return image_.Row(y);
  uint8_t* row = &twoRows_[y % 2 * RowBytes()];
  (packed_.bitDepth == 8 ? Pack<1> : Pack<2>)(image_.layout, image_.Row(y), row);
  return row;
}

}  // namespace QUOR::Impl
