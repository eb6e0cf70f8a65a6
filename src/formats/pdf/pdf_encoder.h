/*
 * Declares the PDF encoder, which gathers settings through its setters and then streams bands of
 * pixels through a FlateWriter into a PdfDocument. Both the encoder and its document keep a
 * reference to the stream, which must outlive them.
 */
#pragma once

#include <optional>

#include "core/encoder.h"
#include "formats/pdf/flate_writer.h"
#include "quor/pdf.h"

namespace QUOR::Impl {

struct PdfEncodeOptions : QUORBase {};

class PdfEncoder final : public Encoder {
 public:
  explicit PdfEncoder(InputOutputStream& stream)
      : Encoder(eQUORFormatPDF), stream_(stream), document_(stream) {}

  void SetImageSize(QUORDimension size) override;
  void SetCommonColorBitDepth(uint32_t bitDepth) override;
  void SetColorSpace(QUORColorSpace colorSpace) override;
  void SetPixelPartInfo(uint32_t part, const PixelPartInfo& info) override;
  void SetTileInfo(const TileInfoPair& tile, uint8_t flag) override;
  void SetXMPData(ByteView xmp) override { xmp_ = CopyBytes(xmp); }
  void WritePixelPartBuffers(SourceBuffers buffers) override;

 private:
  PixelLayout NextBand(const PdfImage& image) const;
  void CompressRows(const PixelView& band);

  InputOutputStream& stream_;
  QUORDimension size_;
  uint32_t bitDepth_ = 8;
  QUORColorSpace colorSpace_ = eQUORColorSpaceRGB;
  uint32_t componentCount_ = 0;  // By the colour space or the layout, whichever was set last.
  HostLayout hostLayout_;
  // Zero is refused when a band is written.
  uint32_t bandHeight_ = 0;
  bool bandFollowsSize_ = true;
  Bytes xmp_;

  PdfDocument document_;
  std::optional<PdfImage> begun_;  // What the document's header says.
  // Created once the header is out, and writes into document_, so it is declared after it and
  // destroyed first.
  std::optional<FlateWriter> compressor_;
  uint32_t rowsWritten_ = 0;
  // False during a write, and stays so after a failure or the last row.
  bool acceptsRows_ = true;
};

}  // namespace QUOR::Impl
