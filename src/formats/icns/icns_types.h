#pragma once

// What the type of an element says about it.

#include <string_view>

#include "base/buffer.h"
#include "quor/icns.h"
#include "quor/types.h"

namespace QUOR::Impl {

// All images of one size share a 1-bit mask and an 8-bit mask.
struct IcnsSizeClass {
  QUORDimension size;
  std::string_view bitMask;    // The type whose second half masks the palette images.
  std::string_view alphaMask;  // The type that masks the 24-bit image.
};

struct IcnsImageType {
  bool HasPalette() const { return kind != eQUORIcnsKind24Bit; }
  // Of an index, or of a sample of one plane.
  uint32_t BitDepth() const;
  uint32_t MaskBitDepth() const { return HasPalette() ? 1 : 8; }
  uint32_t PixelCount() const { return sizeClass.size.width * sizeClass.size.height; }
  std::string_view MaskType() const {
    return HasPalette() ? sizeClass.bitMask : sizeClass.alphaMask;
  }
  // Triples of red, green and blue.
  ByteView Palette() const;

  std::string_view name;
  IcnsSizeClass sizeClass;
  QUORIcnsKind kind = eQUORIcnsKind1Bit;
  uint32_t prefixBytes = 0;  // Before the pixels.
};

// A type that we do not decode is a 1-bit image without pixels.
const IcnsImageType& FindIcnsImageType(std::string_view type);

bool IsIcnsAlphaMask(std::string_view type);
bool HoldsIcnsMask(std::string_view type);

}  // namespace QUOR::Impl
