/*
 * Writes bare pixels without any header. The setters only gather size, depth, layout and target;
 * WritePixelPartBuffers then resamples if a method is set, blurs if asked to, and writes the
 * result, so the setters have to come first.
 */
#pragma once

#include "core/encoder.h"
#include "quor/raw.h"

namespace QUOR::Impl {

struct RawEncodeOptions : QUORBase {
  void SetBlurMethod(QUORBlurMethod method, float amount) {
    blurMethod = method;
    blurAmount = amount;
  }

  QUORBlurMethod blurMethod = eQUORBlurNone;
  float blurAmount = 0;
};

class RawEncoder final : public Encoder {
 public:
  RawEncoder(OutputStream& stream, const RawEncodeOptions& options)
      : Encoder(eQUORFormatRAW), stream_(stream), options_(options) {}

  void SetImageSize(QUORDimension size) override { size_ = size; }
  void SetImageResampling(const TargetSize& target) override { targetSize_ = target; }
  void SetCommonColorBitDepth(uint32_t bitDepth) override;
  void SetTransparencyType(QUORTransparencyType type) override;
  void SetPixelPartInfo(uint32_t part, const PixelPartInfo& info) override;
  void WritePixelPartBuffers(SourceBuffers buffers) override;

 private:
  // Of the image's bytes, `heldBytes` may be read.
  void BlurAndWrite(const PixelView& image, uint64_t heldBytes);

  OutputStream& stream_;
  // A copy, so the host may change its options afterwards.
  RawEncodeOptions options_;
  QUORDimension size_;
  // Either 8 or 16.
  uint32_t bitDepth_ = 8;
  HostLayout hostLayout_;
  // Becomes kOnWhite once alpha transparency is set; no setter turns it back.
  AlphaFiltering alpha_ = AlphaFiltering::kPlain;
};

}  // namespace QUOR::Impl
