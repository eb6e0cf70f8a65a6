/*
 * Hands out rows in PNG's layout, straight from the image if its pixels are already packed, else
 * converted into one of two alternating buffers.
 */
#include "formats/png/row_packer.h"

#include "imaging/pixel_shuffle.h"

namespace QUOR::Impl {

RowPacker::RowPacker(const PixelView& image)
    : image_(image),
      packed_(PixelLayout::Packed(image.layout.size, image.layout.componentCount,
                                  image.layout.bitDepth)) {
  if (!HasPackedPixels(image.layout)) twoRows_ = Buffer<uint8_t>(2 * RowBytes());
}

const uint8_t* RowPacker::Row(uint32_t y) {
  if (twoRows_.empty()) return image_.Row(y);
  // Rows 4 and 5 use different halves; row 6 overwrites row 4.
  uint8_t* row = &twoRows_[y % 2 * RowBytes()];
  PackPixels(image_.layout, image_.Row(y), row, packed_.size.width);
  return row;
}

}  // namespace QUOR::Impl
