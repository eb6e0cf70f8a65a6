/*
 * Declares the JXR encoder, whose setters store a description of the image that its single writing
 * call then uses.
 */
#pragma once

#include "core/encoder.h"
#include "formats/jxr/jxr_options.h"

namespace QUOR::Impl {

class JXREncoder final : public Encoder {
 public:
  JXREncoder(InputOutputStream& stream, const JXREncodeOptions& options)
      : Encoder(eQUORFormatJXR), stream_(stream), options_(options) {}

  void SetImageSize(QUORDimension size) override { size_ = size; }
  void SetCommonColorBitDepth(uint32_t bitDepth) override { bitDepth_ = bitDepth; }
  void SetColorSpace(QUORColorSpace colorSpace) override;
  void SetPixelPartInfo(uint32_t part, const PixelPartInfo& info) override;
  void WritePixelPartBuffers(SourceBuffers buffers) override;

 private:
  // Only referred to, so it must outlive the encoder, whereas the options are a copy.
  InputOutputStream& stream_;
  JXREncodeOptions options_;
  QUORDimension size_;
  // The host may leave out the setters for depth and colour space and gets 8-bit RGB.
  uint32_t bitDepth_ = 8;
  QUORColorSpace colorSpace_ = eQUORColorSpaceRGB;
  HostLayout hostLayout_;
};

}  // namespace QUOR::Impl
