#pragma once

#include "formats/png/png_writer.h"

namespace QUOR::Impl {

// The host's side of writing a PNG: what it says of its image, and the order of its calls.
class PngEncoder final : public Encoder {
 public:
  PngEncoder(OutputStream& stream, const PngEncodeOptions& options)
      : Encoder(eQUORFormatPNG), options_(options), writer_(stream, options_) {}

  void SetImageSize(QUORDimension size) override { size_ = size; }
  void SetImageResampling(const TargetSize& target) override { targetSize_ = target; }
  void SetCommonColorBitDepth(uint32_t bitDepth) override;
  void SetColorSpace(QUORColorSpace colorSpace) override;
  void SetTransparencyType(QUORTransparencyType type) override;
  void SetPaletteInfo(const PaletteInfo& palette) override;
  void SetPaletteTransparencyType(QUORTransparencyType type) override;
  void SetPaletteFullyTransparentIndex(uint32_t index) override;
  void SetPixelPartInfo(uint32_t part, const PixelPartInfo& info) override;

  void SetICCProfile(ByteView profile) override { chunks_.iccProfile = CopyBytes(profile); }
  void SetXMPData(ByteView packet) override { writer_.SetXmp(packet); }
  void SetEXIF_1_Data(ByteView block) override { writer_.SetExif(block); }
  void SetMetaDataIntegerValue(QUORFormatType format, uint32_t key, uint32_t value) override;
  void WritePrivateChunk(const PrivateChunk& chunk) override;

  void WritePixelPartBuffers(SourceBuffers buffers) override;
  void WriteHeader() override;
  void EncodeNRows(SourceBuffers buffers, uint32_t rowCount, uint32_t firstRow) override;
  void FinishEncoding() override;

 private:
  // Whatever writes to the file is kAbandoned until it has succeeded.
  enum class State { kDescribing, kTakingRows, kRowsComplete, kFinished, kAbandoned };

  void RequireState(State state) const;
  void CheckSetup() const;
  PaletteRecord HostPalette() const;
  void WriteImage(const PixelView& image, const PaletteRecord* palette);
  // Answers false if the host stopped it.
  bool WriteInPortions(const PixelView& image);

  const PngEncodeOptions options_;
  PngWriter writer_;
  PngLeadingChunks chunks_;
  State state_ = State::kDescribing;

  QUORDimension size_;
  uint32_t bitDepth_ = 8;
  QUORColorSpace colorSpace_ = eQUORColorSpaceRGB;
  QUORTransparencyType transparency_ = eQUORTransparencyNone;
  uint32_t componentCount_ = 3;  // It follows the later of the two settings above.
  HostLayout hostLayout_;
  PaletteInfo palette_;
  std::optional<uint8_t> transparentIndex_;

  // For bands: what the header announced, which later settings do not change, and how much came.
  PixelLayout announced_;
  uint32_t rowsWritten_ = 0;
};

}  // namespace QUOR::Impl
