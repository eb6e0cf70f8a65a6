#pragma once

// AVIF files made and read by libavif itself.

#include "support/image.h"

namespace QUOR::Test {

struct AVIFSettings {
  uint32_t depth = 8;
  bool subsampled = false;
  ByteVector xmp;
  int speed = 10;  // The fastest.
  int quantizer = 20;
  uint32_t threads = 1;
  uint32_t containerOrientation = 1;  // By EXIF's numbers, as irot and imir.
  uint16_t exifOrientation = 0;       // 0 for no EXIF.
};

// From 8-bit RGB or RGBA in the natural order, in limited-range BT.601.
ByteVector MakeAVIF(const Image& image, const AVIFSettings& settings = {});

// The same file with every image size (ispe) that its container gives set to `claim`, as a file
// that claims more than it codes.
ByteVector ClaimAVIFSize(ByteVector file, QUORDimension claim);

struct AVIFContents {
  Image image;  // In 8 bits.
  ByteVector iccProfile;
  ByteVector exif;
  ByteVector xmp;
  bool isLimited444BT601;
};

AVIFContents ReadAVIF(ByteSpan file);

}  // namespace QUOR::Test
