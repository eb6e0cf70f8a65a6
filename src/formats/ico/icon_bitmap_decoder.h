#pragma once

#include "core/decoder.h"
#include "formats/bmp/dib.h"
#include "formats/ico/icon_directory.h"

namespace QUOR::Impl {

// Decodes an icon's entry that is a bitmap followed by a 1-bit mask: to one part of colours if the
// options ask for any conversion, and otherwise to two parts that are the rows as they are stored.
class IconBitmapDecoder final : public Decoder {
 public:
  // The stream stands behind the header.
  IconBitmapDecoder(InputStream& stream, DecodeOptions& options, const IconEntry& entry,
                    const DibInfoHeader& header);

  QUORDimension GetNativeImageSize() override { return bitmap_.size; }
  PixelLayout GetNativePixelPartInfo(uint32_t part) override;
  void FillImagePixelPartBuffers(TargetBuffers buffers) override;

 private:
  PixelDescription Describe() const;
  PixelLayout ColorLayout() const;
  PixelLayout MaskLayout() const;
  void ReadStoredRows(const PixelLayout& layout, uint8_t* rows);
  void ConvertColors(uint8_t* pixels);
  void ApplyMask(uint8_t* pixels);

  DibFormat bitmap_;
  uint64_t pixelOffset_ = 0;
  bool hasMask_ = true;
  const bool converts_;
  const bool dropsAlpha_;
};

}  // namespace QUOR::Impl
