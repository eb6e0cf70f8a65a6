#include "support/encoding.h"

namespace QUOR::Test {

void Encoding::Describe(const Image& image) const {
  Check(QUOREncoderSetImageSize(*this, image.size));
  Check(QUOREncoderSetCommonColorBitDepth(*this, image.bitDepth));
  Check(QUOREncoderSetPixelPartInfoBigFilesSupported(*this, 0, image.componentCount,
                                                     image.order.data(), image.bitsPerPixel,
                                                     image.rowBytes, image.bytes.size()));
}

void Encoding::Describe(const Image& image, QUORColorSpace colorSpace) const {
  Check(QUOREncoderSetColorSpace(*this, colorSpace));
  if ((colorSpace == eQUORColorSpaceRGB && image.componentCount == 4) ||
      (colorSpace == eQUORColorSpaceGrey && image.componentCount == 2) ||
      image.componentCount == 5) {
    Check(QUOREncoderSetTransparencyType(*this, eQUORTransparencyAlpha));
  }
  Describe(image);
}

void Encoding::Write(const Image& image) const {
  const void* buffer = image.bytes.data();
  Check(QUOREncoderWritePixelPartBuffers(*this, &buffer, 1));
}

ByteVector Encoding::Close() {
  encoder_.reset();
  return std::move(file_.written);
}

}  // namespace QUOR::Test
