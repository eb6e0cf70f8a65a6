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

 private:
  bool DeliversIndices() const { return !converts_ && type_->HasPalette(); }
  void Describe();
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
