/*
 * Collects the options, metadata and pixels of a WebP file and writes it to a stream. The
 * compression chosen at construction decides, through IsAnimated, whether a pixel call delivers
 * the whole image or just the next frame. An animation therefore needs the closing call to
 * FinishEncoding, which does nothing for a still.
 */
#pragma once

#include <webp/encode.h>
#include <webp/mux.h>

#include "base/owned.h"
#include "core/rgb_encoder.h"
#include "quor/webp.h"

namespace QUOR::Impl {

struct WebPEncodeOptions : QUORBase {
  static constexpr uint8_t kBestQuality = 100;

  QUORWebPCompression compression = eQUORWebPCompressionLossy;
  // From 0 to 100, and read for lossy stills only.
  uint8_t quality = 75;
};

class WebPEncoder final : public RgbEncoder {
 public:
  WebPEncoder(OutputStream& stream, const WebPEncodeOptions& options)
      : RgbEncoder(eQUORFormatWEBP), stream_(stream), options_(options) {}

  void SetPixelPartInfo(uint32_t part, const PixelPartInfo& info) override;
  void SetMetaDataIntegerValue(QUORFormatType format, uint32_t key, uint32_t value) override;
  void SetMetaDataBlob(QUORFormatType format, uint32_t key, ByteView blob) override;

  void WritePixelPartBuffers(SourceBuffers buffers) override;
  void FinishEncoding() override;

 private:
  bool IsAnimated() const { return options_.compression == eQUORWebPCompressionAnimated; }
  PixelLayout SourceLayout() const;
  void WriteStill(const PixelView& image);
  void AddFrame(const PixelView& frame);
  void AssembleAndWrite(WebPMux* mux);

  // Held by reference, so the stream must outlive the encoder.
  OutputStream& stream_;
  WebPEncodeOptions options_;
  Bytes privateChunk_;

  Owned<WebPAnimEncoder, WebPAnimEncoderDelete> animation_;  // From the first frame on.
  int timestamp_ = 0;  // Where the next frame starts, in milliseconds.
  // Used for animations; 0 means looping without end.
  uint32_t loopCount_ = 0;
};

}  // namespace QUOR::Impl
