#pragma once

#include "base/buffer.h"
#include "imaging/pixel_layout.h"

namespace QUOR::Impl {

// Serves the host's rows as PNG stores them: in the natural order, without filler. The serial and
// the parallel writer both read through it.
class RowPacker {
 public:
  explicit RowPacker(const PixelView& image);

  uint32_t BytesPerPixel() const { return packed_.BytesPerPixel(); }
  size_t RowBytes() const { return packed_.rowBytes; }

  // The row stays good while its neighbour is fetched.
  const uint8_t* Row(uint32_t y);

 private:
  PixelView image_;
  PixelLayout packed_;
  Buffer<uint8_t> twoRows_;  // Empty if the host's rows will do.
};

}  // namespace QUOR::Impl
