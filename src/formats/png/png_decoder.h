#pragma once

#include "core/decoder_factory.h"
#include "formats/png/chunk_sieve.h"
#include "formats/png/png_header.h"

namespace QUOR::Impl {

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1A\n";

// Reads a PNG from where the stream stands. Once libpng has failed, every call gives
// eQUORErrorInvalidState; what the decoder handed out before stays good.
class PngDecoder final : public Decoder, private RowSource {
 public:
  PngDecoder(InputStream& stream, DecodeOptions& options);

  QUORDimension GetNativeImageSize() override { return Header().layout.size; }
  PixelLayout GetNativePixelPartInfo(uint32_t part) override;
  void FillImagePixelPartBuffers(TargetBuffers buffers) override;

  const PixelDescription& GetDescription() override {
    libpng_.RequireAlive();
    return description_;
  }
  Resolution GetImageResolution() override { return Header().resolution; }

  bool SetNativeMaxTileBufferSize(uint64_t bytes) override;
  TileInfoPair GetTileInfo() override;
  bool DecodeNextTile() override;

  ByteView GetICCProfile() override { return Header().iccProfile; }
  ByteView GetEXIF_1_Data() override { return Chunks().Exif(); }
  std::optional<uint32_t> GetMetaDataIntegerValue(QUORFormatType format, uint32_t key) override;
  std::optional<ByteView> GetMetaDataBlobAtIndex(QUORFormatType format, uint32_t key,
                                                 uint32_t index) override;
  std::optional<uint32_t> GetMetaDataBlobClientBuffer(QUORFormatType format, uint32_t key,
                                                      uint32_t index,
                                                      std::span<uint8_t> buffer) override;

 private:
  static constexpr uint32_t kAllRows = UINT32_MAX;

  static void StreamRead(png_struct_def* png, uint8_t* data, size_t size);
  void ReadRows(uint8_t* rows, uint32_t rowCount) override;
  void ReadPasses();
  void ReadStoredRow(uint8_t* row);
  uint32_t ReadRepeatedRows(uint8_t* row, uint32_t rowCount) override;
  void WidenRows(uint8_t* rows, uint32_t rowCount);
  void NextWidenedRow(uint8_t* row);
  void WidenRow(uint8_t* row);

  const PngHeader& Header() const;
  ChunkSieve& Chunks();
  bool Resamples() const { return targetSize_.AppliesTo(Header().layout.size); }
  uint32_t RowsLeft() const { return Header().layout.size.height - nextRow_; }
  void Describe();
  bool HasPrivateChunk(QUORFormatType format, uint32_t index);

  ChunkSieve chunks_;
  LibpngContext libpng_{LibpngContext::Direction::kRead};
  PngHeader header_;
  bool breaksOff_ = false;  // The file ends in its image data, or right behind it.
  uint32_t rowsPerBand_ = kAllRows;
  uint32_t nextRow_ = 0;
  // While rows of an image that holds its passes remain: the passes, a row as libpng reads it,
  // the row widened or put together, and the rows that libpng has yet to read. A row widened
  // ahead, to learn whether it repeats the one before, is delivered next.
  std::optional<InterlacedPasses> passes_;
  Buffer<uint8_t> stored_;
  Buffer<uint8_t> scratch_;
  uint64_t storedRowsLeft_ = 0;
  uint32_t widenedRows_ = 0;
  Buffer<uint8_t> ahead_;
  bool holdsAhead_ = false;
};

inline constexpr DecoderFormat kPngFormat = {
    eQUORFormatPNG, {{{kPngSignature}}}, MakeDecoder<PngDecoder>};

}  // namespace QUOR::Impl
