#pragma once

#include "core/encoder.h"

namespace QUOR::Impl {

// What the encoders have in common that take nothing but 8-bit RGB or RGBA, in one part, and keep
// the profile and the metadata until they assemble the file.
class RgbEncoder : public Encoder {
 public:
  static constexpr uint32_t kBitDepth = 8;
  static constexpr uint32_t kColorCount = 3;

  void SetImageSize(QUORDimension size) override { size_ = size; }
  void SetCommonColorBitDepth(uint32_t bitDepth) override {
    Require(bitDepth == kBitDepth, eQUORErrorInvalidArgument);
  }
  void SetColorSpace(QUORColorSpace colorSpace) override {
    Require(colorSpace == eQUORColorSpaceRGB, eQUORErrorUnsupportedColorSpace);
  }

  void SetICCProfile(ByteView profile) override { iccProfile_ = CopyBytes(profile); }
  void SetXMPData(ByteView xmp) override { xmp_ = CopyBytes(xmp); }
  void SetEXIF_1_Data(ByteView exif) override { exif_ = CopyBytes(exif); }

 protected:
  using Encoder::Encoder;

  // What the host said of part 0, if it has RGB or RGBA. Throws eQUORErrorInvalidArgument for
  // anything else.
  static HostLayout DescribedRgbPart(uint32_t part, const PixelPartInfo& info) {
    const uint32_t count = info.componentCount;
    Require(part == 0 && (count == kColorCount || count == kColorCount + 1),
            eQUORErrorInvalidArgument);
    return HostLayout(info);
  }

  QUORDimension size_;
  HostLayout hostLayout_;
  Bytes iccProfile_;
  Bytes xmp_;
  Bytes exif_;
};

}  // namespace QUOR::Impl
