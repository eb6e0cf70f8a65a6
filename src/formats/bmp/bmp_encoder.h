/*
 * Declares a BMP encoder that gathers the image's properties through setters and writes the file
 * when the pixels arrive, so the setters come first.
 */
#pragma once

#include <optional>

#include "core/encoder.h"

namespace QUOR::Impl {

struct BmpEncodeOptions : QUORBase {};

// Writes uncompressed files of 24-bit colours or 8-bit indices.
class BmpEncoder final : public Encoder {
 public:
  explicit BmpEncoder(OutputStream& stream) : Encoder(eQUORFormatBMP), stream_(stream) {}

  void SetImageSize(QUORDimension size) override { size_ = size; }
  void SetCommonColorBitDepth(uint32_t bitDepth) override;
  void SetColorSpace(QUORColorSpace colorSpace) override;
  void SetPaletteInfo(const PaletteInfo& palette) override;
  void SetPixelPartInfo(uint32_t part, const PixelPartInfo& info) override;
  void WritePixelPartBuffers(SourceBuffers buffers) override;

 private:
  void WriteHeaders(uint32_t bitsPerPixel);
  void WriteColorTable();

  OutputStream& stream_;
  QUORDimension size_;
  // Writing is refused until a depth, which can only be 8, has been set.
  bool hasBitDepth_ = false;
  bool indexed_ = false;
  std::optional<ByteView> palette_;  // The host's triples.
  HostLayout layout_;
};

}  // namespace QUOR::Impl
