#pragma once

#include "base/buffer.h"
#include "formats/tiff/pixel_page.h"

namespace QUOR::Impl::Tiff {

// The reduced copies of a page, each made from the one before.
class Pyramid {
 public:
  // The page's pixels must outlive the pyramid.
  Pyramid(const PixelPage& page, const TiffPyramidOptions& options);

  uint32_t LayerCount() const { return static_cast<uint32_t>(sizes_.size()); }
  // The pixels are good until the next call.
  const PixelPage& NextLayer();

 private:
  QUORResamplingMethod method_;
  Vector<QUORDimension> sizes_;
  size_t built_ = 0;
  PixelPage layer_;  // At first the page itself.
  Buffer<uint8_t> pixels_;
};

}  // namespace QUOR::Impl::Tiff
