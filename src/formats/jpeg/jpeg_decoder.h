#pragma once

#include "core/decoder_factory.h"
#include "formats/jpeg/engine_decoder.h"
#include "formats/jpeg/metadata_reader.h"
#include "quor/jpeg.h"

namespace QUOR::Impl {

extern const DecoderFormat kJpegFormat;

class JpegDecoder final : public Decoder, private RowSource {
 public:
  JpegDecoder(InputStream& stream, DecodeOptions& options);

  QUORDimension GetNativeImageSize() override { return imageSize_; }
  PixelLayout GetNativePixelPartInfo(uint32_t part) override;
  void FillImagePixelPartBuffers(TargetBuffers buffers) override;

  Resolution GetImageResolution() override;
  bool GetDirectDecode(QUORFormatType /*format*/) override { return engine_->CanDecodeDirect(); }

  bool SetNativeMaxTileBufferSize(uint64_t bytes) override;
  TileInfoPair GetTileInfo() override;
  bool DecodeNextTile() override;

  ByteView GetICCProfile() override { return metadata_.icc; }
  ByteView GetXMPData() override { return metadata_.xmp; }
  ByteView GetIPTCData() override { return metadata_.iptc; }
  ByteView GetEXIF_1_Data() override { return metadata_.exif; }
  std::optional<uint32_t> GetMetaDataIntegerValue(QUORFormatType format, uint32_t key) override;
  std::optional<ByteView> GetMetaDataBlob(QUORFormatType format, uint32_t key) override;

 private:
  bool IsSwitchedOn(QUORJpegDecodeKey key) const;
  void ReadHeader();
  void ChooseChannels();
  void ChooseSizes();
  void Describe();
  bool AddsAlpha() const { return colorFormat_ == eGXJPEGColorOpaqueRGB; }
  // To a target size, be it by a resampler or by the engine's reduction alone.
  bool IsResized() const { return resamples_ || imageSize_ != engine_->Size(); }
  uint32_t RowsLeft() const { return decoded_.size.height - nextRow_; }

  void ReadRows(uint8_t* rows, uint32_t rowCount) override;
  uint32_t ReadRepeatedRows(uint8_t* row, uint32_t rowCount) override;
  bool HasEnded() const override { return hasFailed_; }
  void DecodeInto(TargetBuffers buffers, uint32_t rowCount);

  const bool isInterleaved_;
  const bool wantsCoefficients_;
  const bool reversesColors_;
  const bool hasAlphaFirst_;
  std::optional<JpegEngineDecoder> engine_;
  JpegMetadata metadata_;

  GXJPEGColorFormat colorFormat_ = eGXJPEGColorAutomatic;
  uint32_t channelCount_ = 0;
  // For each of the engine's channels, its place in the pixel or the number of its plane.
  ComponentOrder channelPositions_ = kNaturalOrder;

  // What the host is told of the image's size. To a target size it is the file's, which the
  // resampler makes the target from, or the eighth that a fast reduction reads; without one it is
  // the scale that the engine delivers.
  QUORDimension imageSize_;
  PixelLayout decoded_;     // One whole part, as the engine writes it.
  bool resamples_ = false;  // The fill goes through TargetSize::DeliverRows.
  uint32_t bandRows_ = 0;   // What the next fill delivers: a band, or the whole target.
  uint32_t nextRow_ = 0;    // Of the decoded image.
  bool hasFailed_ = false;  // The rows from the engine's finished ones on hold nothing.
};

}  // namespace QUOR::Impl
