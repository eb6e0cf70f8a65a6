#pragma once

#include "core/decoder_factory.h"
#include "formats/lmc/lmc_picture.h"

namespace QUOR::Impl {

extern const DecoderFormat kLmcFormat;

// Delivers the composite of a layered document, and then each layer that has pixels.
class LmcDecoder final : public Decoder {
 public:
  LmcDecoder(InputStream& stream, DecodeOptions& options);

  QUORDimension GetNativeImageSize() override { return CurrentPicture().size; }
  PixelLayout GetNativePixelPartInfo(uint32_t part) override;
  void FillImagePixelPartBuffers(TargetBuffers buffers) override;
  TileInfoPair GetTileInfo() override { return {.size = document_.header.size}; }
  bool DecodeNextImage() override;

  uint32_t GetComponentCount() override { return CurrentPicture().ComponentCount(); }
  uint32_t GetCommonColorBitDepth() override { return output_.bitDepth; }
  uint8_t GetSourceBitDepth() override { return static_cast<uint8_t>(document_.header.depth); }
  ComponentInfo GetComponentInfo(uint32_t index) override;
  uint32_t GetColorInfo(uint32_t index) override {
    return CheckedIndex(index, GetComponentCount());
  }
  QUORColorSpace GetColorSpace() override;
  QUORTransparencyType GetTransparencyType() override;
  PackingInfo GetPackingInfo() override;

  bool HasPalettedComponent() override;
  PaletteInfo GetPaletteInfo() override;
  uint32_t GetPaletteColorInfo(uint32_t index) override {
    return CheckedIndex(index, kRgbEntryComponents);
  }
  QUORTransparencyType GetPaletteTransparencyType() override;
  uint32_t GetPaletteFullyTransparentValue() override;

  ByteView GetICCProfile() override { return document_.resources.iccProfile; }
  ByteView GetXMPData() override { return document_.resources.xmp; }
  ByteView GetIPTCData() override { return document_.resources.iptc; }
  ByteView GetEXIF_1_Data() override { return document_.resources.exif1; }
  ByteView GetEXIF_3_Data() override { return document_.resources.exif3; }

 private:
  bool IsOnLayer() const { return layer_ && *layer_ < document_.layers.size(); }
  const LmcLayerRecord& CurrentLayerRecord() const;
  LmcPicture CurrentPicture() const;
  void DecodeComponent(const LmcPicture& picture, const LmcComponent& component,
                       const PixelLayout& part, uint8_t* firstSample);

  const LmcDocument document_;
  const LmcOutputOptions output_;
  std::optional<size_t> layer_;  // None for the composite. It ends up past the last layer.
};

}  // namespace QUOR::Impl
