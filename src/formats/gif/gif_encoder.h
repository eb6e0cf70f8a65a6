/*
 * Declares the encoder that a host drives through the Encoder interface. The setters fill the
 * private state, WritePixelPartBuffers turns it into a frame, and the writer owns the order of
 * blocks in the stream. EncodeNextImage stands between two images, and FinishEncoding closes the
 * file.
 */
#pragma once

#include "core/encoder.h"
#include "formats/gif/gif_writer.h"

namespace QUOR::Impl {

struct GifEncodeOptions {};

class GifEncoder final : public Encoder {
 public:
  explicit GifEncoder(OutputStream& stream) : Encoder(eQUORFormatGIF), writer_(stream) {}

  void SetImageSize(QUORDimension size) override;
  void SetCommonColorBitDepth(uint32_t bitDepth) override;
  void SetColorSpace(QUORColorSpace colorSpace) override;
  void SetPaletteInfo(const PaletteInfo& info) override;
  void SetPaletteTransparencyType(QUORTransparencyType type) override;
  void SetPaletteFullyTransparentIndex(uint32_t index) override;
  void SetPixelPartInfo(uint32_t part, const PixelPartInfo& info) override;
  void SetMetaDataIntegerValue(QUORFormatType format, uint32_t key, uint32_t value) override;
  void WritePixelPartBuffers(SourceBuffers buffers) override;
  // Fails if no frame has been written, or if the file is finished already.
  void FinishEncoding() override { writer_.Finish(); }
  // A palette serves one image only: the next must set its own again, or its colours get a new
  // one. Size, pixel layout, delay and disposal carry over.
  void EncodeNextImage() override { table_.reset(); }

 private:
  PixelLayout SourceLayout() const;
  PaletteRecord MapColors(const PixelView& colors, uint8_t* indices) const;
  void WriteFrame(const PixelView& indices, const Gif::Palette& table);

  GifWriter writer_;
  QUORDimension size_;
  HostLayout host_;
  std::optional<Gif::Palette> table_;  // The host's palette.
  std::optional<uint32_t> transparentIndex_;
  uint16_t delay_ = 1;
  QUORGifDisposal disposal_ = eQUORGifDisposalUnspecified;
};

}  // namespace QUOR::Impl
