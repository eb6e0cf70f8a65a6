/*
 * Binds the BMP header, the chosen output and the row reader into the common decoder interface;
 * bands are stepped through by asking for the next tile and filling it until no rows are left.
 */
#pragma once

#include "core/decoder_factory.h"
#include "formats/bmp/bmp_reader.h"

namespace QUOR::Impl {

extern const DecoderFormat kBmpFormat;

class BmpDecoder final : public Decoder {
 public:
  BmpDecoder(InputStream& stream, DecodeOptions& options);

  QUORDimension GetNativeImageSize() override { return header_.format.size; }
  PixelLayout GetNativePixelPartInfo(uint32_t part) override;
  void FillImagePixelPartBuffers(TargetBuffers buffers) override;

  Resolution GetImageResolution() override { return header_.resolution; }

  bool SetNativeMaxTileBufferSize(uint64_t bytes) override;
  TileInfoPair GetTileInfo() override;
  bool DecodeNextTile() override { return reader_.RowsLeft() != 0; }

 private:
  bool Resamples() const { return targetSize_.AppliesTo(header_.format.size); }
  uint32_t NextBandRows() const { return std::min(bandRows_, reader_.RowsLeft()); }

  // The order of these members matters: output_ is chosen from header_, and reader_ keeps
  // references to both.
  const BmpHeader header_;
  const BmpOutput output_;
  BmpReader reader_;
  uint32_t bandRows_;
};

}  // namespace QUOR::Impl
