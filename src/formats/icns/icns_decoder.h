#pragma once

#include "core/decoder_factory.h"
#include "formats/icns/icns_container.h"
#include "formats/icns/icns_types.h"

namespace QUOR::Impl {

extern const DecoderFormat kIcnsFormat;

class IcnsDecoder final : public Decoder {
 public:
  IcnsDecoder(InputStream& stream, DecodeOptions& options);

  QUORDimension GetNativeImageSize() override { return type_->sizeClass.size; }
  PixelLayout GetNativePixelPartInfo(uint32_t part) override;
  void FillImagePixelPartBuffers(TargetBuffers buffers) override;
  bool DecodeNextImage() override;

  uint32_t GetComponentCount() override;
  uint32_t GetCommonColorBitDepth() override { return converts_ ? 8 : type_->BitDepth(); }
  uint8_t GetSourceBitDepth() override { return type_->kind; }
  ComponentInfo GetComponentInfo(uint32_t index) override;
  uint32_t GetColorInfo(uint32_t index) override {
    return CheckedIndex(index, GetComponentCount());
  }
  QUORColorSpace GetColorSpace() override;
  QUORTransparencyType GetTransparencyType() override;
  PackingInfo GetPackingInfo() override;

  bool HasPalettedComponent() override { return type_->HasPalette(); }
  PaletteInfo GetPaletteInfo() override;
  uint32_t GetPaletteColorInfo(uint32_t index) override {
    return CheckedIndex(index, kRgbEntryComponents);
  }
  uint32_t GetPaletteFullyTransparentValue() override { ThrowQUORError(eQUORErrorFailed); }

 private:
  bool DeliversIndices() const { return !converts_ && type_->HasPalette(); }
  Bytes ReadPlanes();
  Bytes GetMask();
  void WriteColors(ByteView planes, uint8_t* pixels);
  void WriteAlpha(ByteView mask, uint8_t* pixels) const;

  IcnsContainer container_;
  IcnsElement element_;
  const IcnsImageType* type_;
  const bool converts_;
  const bool dropsAlpha_;
};

}  // namespace QUOR::Impl
