#pragma once

#include "core/encoder.h"
#include "quor/avif.h"

namespace QUOR::Impl {

struct AVIFEncodeOptions : QUORBase {
  static constexpr uint8_t kBestQuality = 63;

  uint8_t quality = kBestQuality;
};

class AVIFEncoder final : public Encoder {
 public:
  static constexpr uint32_t kBitDepth = 8;

  AVIFEncoder(OutputStream& stream, const AVIFEncodeOptions& options)
      : Encoder(eQUORFormatAVIF),
        stream_(stream),
        quantizer_(AVIFEncodeOptions::kBestQuality - options.quality) {}

  void SetImageSize(QUORDimension size) override { size_ = size; }
  void SetCommonColorBitDepth(uint32_t bitDepth) override {
    Require(bitDepth == kBitDepth, eQUORErrorInvalidArgument);
  }
  void SetColorSpace(QUORColorSpace colorSpace) override {
    Require(colorSpace == eQUORColorSpaceRGB, eQUORErrorUnsupportedColorSpace);
  }
  void SetPixelPartInfo(uint32_t part, const PixelPartInfo& info) override;

  void SetICCProfile(ByteView profile) override { iccProfile_ = CopyBytes(profile); }
  void SetXMPData(ByteView xmp) override { xmp_ = CopyBytes(xmp); }
  void SetEXIF_1_Data(ByteView exif) override { exif_ = CopyBytes(exif); }

  void WritePixelPartBuffers(SourceBuffers buffers) override;

 private:
  OutputStream& stream_;
  int quantizer_;
  QUORDimension size_;
  HostLayout hostLayout_;
  Bytes iccProfile_;
  Bytes xmp_;
  Bytes exif_;
};

}  // namespace QUOR::Impl
