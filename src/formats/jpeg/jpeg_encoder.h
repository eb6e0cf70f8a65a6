#pragma once

#include <optional>

#include "base/owned.h"
#include "core/encoder.h"
#include "formats/jpeg/jpeg_encode_options.h"
#include "formats/jpeg/metadata_writer.h"

namespace QUOR::Impl {

class JpegEncoder final : public Encoder {
 public:
  JpegEncoder(OutputStream& stream, const JpegEncodeOptions& options);

  void SetImageSize(QUORDimension size) override;
  void SetImageResampling(const TargetSize& target) override;
  void SetCommonColorBitDepth(uint32_t bitDepth) override;
  void SetColorSpace(QUORColorSpace colorSpace) override;
  void SetPixelPartInfo(uint32_t part, const PixelPartInfo& info) override;

  void SetICCProfile(ByteView data) override { metadata_.WriteProfile(data); }
  void SetXMPData(ByteView data) override { metadata_.WriteXmp(data); }
  void SetIPTCData(ByteView data) override { metadata_.WriteIptc(data); }
  void SetEXIF_1_Data(ByteView data) override { metadata_.WriteExif(JpegSegment::kApp1, data); }
  void SetEXIF_3_Data(ByteView data) override { metadata_.WriteExif(JpegSegment::kApp2, data); }
  void SetImageResolution(QUORResolutionUnit unit, double x, double y) override;

  void WritePixelPartBuffers(SourceBuffers buffers) override;
  void WriteHeader() override;
  void EncodeNRows(SourceBuffers buffers, uint32_t firstRow, uint32_t rowCount) override;
  // The engine completes the file with the last row, so this only tells whether it has come.
  void FinishEncoding() override;

 private:
  static bool StreamWrite(void* self, const uint8_t* data, uint32_t count, uint32_t* written);
  static void StreamFlush(void* self);
  void Check(GXJPEGError status);

  // The host's first rows, as many as the call brings.
  PixelView Interleaved(const uint8_t* pixels, uint32_t rowCount) const;
  GXJPEGPlaneDescriptor Planes(SourceBuffers buffers, uint32_t rowCount) const;
  void Begin(const GXJPEGImageDescription& image);
  void EncodeRows(const GXJPEGPlaneDescriptor& rows, uint32_t count);
  void EncodeInPortions(const GXJPEGImageDescription& image, GXJPEGPlaneDescriptor rows);

  OutputStream& stream_;
  DeferredError streamError_;  // Of the host's stream, in the engine's callbacks.
  const bool interleaved_;
  const bool rowWiseAllowed_;
  Owned<GXJPEGEncoder, GXJPEGEncoderDestroy> engine_;
  JpegMetadataWriter metadata_;

  GXJPEGImageDescription image_ = {};
  HostLayout hostLayout_;
  std::optional<GXJPEGImageDescription> begun_;  // What the engine was told to expect.
  bool hasRows_ = false;
  uint32_t rowsEncoded_ = 0;  // Of the image begun.
  bool acceptingRows_ = true;
};

}  // namespace QUOR::Impl
