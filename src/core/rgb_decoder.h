#pragma once

#include "core/decoder.h"

namespace QUOR::Impl {

// What the decoders have in common that deliver nothing but 8-bit RGB or RGBA, in one part.
class RgbDecoder : public Decoder {
 public:
  QUORDimension GetNativeImageSize() override { return layout_.size; }
  PixelLayout GetNativePixelPartInfo(uint32_t part) override {
    CheckedIndex(part, 1);
    return targetSize_.Delivered(layout_);
  }

 protected:
  static constexpr uint32_t kBitDepth = 8;
  static constexpr uint32_t kColorCount = 3;

  RgbDecoder(InputStream& stream, DecodeOptions& options, QUORFormatType format)
      : Decoder(stream, options, format) {
    options.RequireInterleaved();
  }

  // The constructor calls this once it has read the header.
  void Describe(QUORDimension size, bool hasAlpha) {
    Require(!IsEmpty(size), eQUORErrorInvalidDimensions);
    layout_ = PixelLayout::Packed(size, kColorCount + hasAlpha);
    description_ = PixelDescription::Colors(
        kColorCount, kBitDepth, hasAlpha ? std::optional(eQUORComponentAlpha) : std::nullopt);
    description_.colorQuery = ColorQueryRule::kIndexItself;
    description_.transparency = hasAlpha ? eQUORTransparencyAlpha : eQUORTransparencyNone;
  }

  // Of the whole image, before any resampling.
  const PixelLayout& Layout() const { return layout_; }
  bool HasAlpha() const { return layout_.componentCount > kColorCount; }
  bool NeedsResampling() const { return targetSize_.AppliesTo(layout_.size); }

 private:
  PixelLayout layout_;
};

}  // namespace QUOR::Impl
