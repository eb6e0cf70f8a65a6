/*
 * Declares the decoder that walks from a document's composite through its layers. The position is
 * held in layer_ alone, and size, layout, description and pixels are derived from it anew on each
 * call, so DecodeNextImage changes what they answer. The metadata getters return the document's
 * resources whatever the position.
 */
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

  const PixelDescription& GetDescription() override;

  ByteView GetICCProfile() override { return document_.resources.iccProfile; }
  ByteView GetXMPData() override { return document_.resources.xmp; }
  ByteView GetIPTCData() override { return document_.resources.iptc; }
  ByteView GetEXIF_1_Data() override { return document_.resources.exif1; }
  ByteView GetEXIF_3_Data() override { return document_.resources.exif3; }

 private:
  // False both for the composite and past the last layer. Code that must tell these apart looks at
  // layer_ itself.
  bool IsOnLayer() const { return layer_ && *layer_ < document_.layers.size(); }
  const LmcLayerRecord& CurrentLayerRecord() const;
  QUORColorSpace ColorSpace() const;
  LmcPicture CurrentPicture() const;
  void DecodeComponent(const LmcPicture& picture, const LmcComponent& component,
                       const PixelLayout& part, uint8_t* firstSample);

  // Must be declared before output_, which is initialized from this header.
  const LmcDocument document_;
  const LmcOutputOptions output_;
  std::optional<size_t> layer_;  // None for the composite. It ends up past the last layer.
};

}  // namespace QUOR::Impl
