#pragma once

#include "core/encoder.h"

namespace QUOR::Impl {

struct IconEncodeOptions : QUORBase {};

// Writes icons of one bitmap: 24 bits, or 32 with alpha.
class IconEncoder final : public Encoder {
 public:
  explicit IconEncoder(OutputStream& stream) : Encoder(eQUORFormatICO), stream_(stream) {}

  void SetImageSize(QUORDimension size) override;
  void SetCommonColorBitDepth(uint32_t bitDepth) override;
  void SetColorSpace(QUORColorSpace colorSpace) override;
  void SetTransparencyType(QUORTransparencyType type) override;
  void SetPixelPartInfo(uint32_t part, const PixelPartInfo& info) override;
  void WritePixelPartBuffers(SourceBuffers buffers) override;

 private:
  uint32_t HostComponentCount() const { return (grey_ ? 1 : 3) + hasAlpha_; }
  void WriteHeaders(uint16_t bitsPerPixel, uint32_t maskBytes);

  OutputStream& stream_;
  QUORDimension size_;
  bool grey_ = false;
  bool hasAlpha_ = false;
  HostLayout layout_;
};

}  // namespace QUOR::Impl
