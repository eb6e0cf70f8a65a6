#pragma once

// HEIF files, coded in HEVC, made and read by libheif itself.

#include "support/image.h"

namespace QUOR::Test {

struct HEIFSettings {
  uint32_t containerOrientation = 1;  // By EXIF's numbers.
  uint16_t exifOrientation = 0;       // 0 for no EXIF.
  bool bigEndianExif = false;
  bool premultiplied = false;
  ByteVector iccProfile;
};

// From RGB or RGBA in the natural order. A 16-bit image is coded in 10 bits.
ByteVector MakeHEIF(const Image& image, const HEIFSettings& settings = {});

// In 8 bits, with the container's transformations applied, or as the image is stored.
Image ReadHEIF(ByteSpan file, bool asStored = false);

// Just an orientation, from the TIFF header on.
ByteVector MakeExif(uint16_t orientation, bool bigEndian = false);

}  // namespace QUOR::Test
