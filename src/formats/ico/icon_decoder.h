#pragma once

#include "core/decoder_factory.h"
#include "formats/ico/icon_directory.h"

namespace QUOR::Impl {

extern const DecoderFormat kIconFormat;

// Walks the entries of an icon or cursor. Each is a PNG stream or a bitmap and gets a decoder of
// its own, of which only the native operations are used: limits and orientation apply once, here.
class IconDecoder final : public Decoder {
 public:
  IconDecoder(InputStream& stream, DecodeOptions& options);

  bool DecodeNextImage() override;

  QUORDimension GetNativeImageSize() override { return Entry().GetNativeImageSize(); }
  PixelLayout GetNativePixelPartInfo(uint32_t part) override {
    return Entry().GetNativePixelPartInfo(part);
  }
  void FillImagePixelPartBuffers(TargetBuffers buffers) override {
    Entry().FillImagePixelPartBuffers(buffers);
  }

  const PixelDescription& GetDescription() override { return Entry().GetDescription(); }

  bool SetNativeMaxTileBufferSize(uint64_t bytes) override;
  TileInfoPair GetTileInfo() override;
  bool DecodeNextTile() override { return Entry().DecodeNextTile(); }

  ByteView GetICCProfile() override { return Entry().GetICCProfile(); }

 private:
  void OpenEntry(const IconEntry& entry);
  Decoder& Entry();

  Vector<IconEntry> entries_;
  size_t index_ = 0;
  std::unique_ptr<Decoder> entry_;  // Null if the current entry could not be opened.
  bool inBands_ = false;
};

}  // namespace QUOR::Impl
