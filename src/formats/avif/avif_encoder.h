/*
 * Declares the encoder that takes a host's pixel layout and buffers and writes AVIF to a stream it
 * holds by reference, so the stream must outlive it.
 */
#pragma once

#include "core/rgb_encoder.h"
#include "quor/avif.h"

namespace QUOR::Impl {

struct AVIFEncodeOptions : QUORBase {
  static constexpr uint8_t kBestQuality = 63;

  uint8_t quality = kBestQuality;
};

class AVIFEncoder final : public RgbEncoder {
 public:
  AVIFEncoder(OutputStream& stream, const AVIFEncodeOptions& options)
      : RgbEncoder(eQUORFormatAVIF),
        stream_(stream),
        quantizer_(AVIFEncodeOptions::kBestQuality - options.quality) {}

  void SetPixelPartInfo(uint32_t part, const PixelPartInfo& info) override;
  void WritePixelPartBuffers(SourceBuffers buffers) override;

 private:
  OutputStream& stream_;
  // Runs against quality: 63 gives 0, 40 gives 23.
  int quantizer_;
};

}  // namespace QUOR::Impl
