#pragma once

// BMP and icon files, built field by field or written by the library.

#include "support/encoding.h"

namespace QUOR::Test {

enum DibCompressionCode : uint32_t { kDibRgb = 0, kDibRle8 = 1, kDibRle4 = 2, kDibBitFields = 3 };

struct Dib {
  uint32_t headerSize = 40;  // 12 makes a core header.
  int32_t width = 1;
  int32_t height = 1;
  uint16_t bitsPerPixel = 24;
  uint32_t compression = kDibRgb;
  uint32_t colorsUsed = 0;
  std::vector<uint32_t> masks;  // Written behind the first 40 bytes.
  ByteVector palette;           // Triples of red, green and blue.
  ByteVector pixels;            // As stored.
};

// An uncompressed bitmap of random bytes, with a full random palette if it needs one.
Dib NoiseDib(QUORDimension size, uint16_t bitsPerPixel);

// The resolution is 2835 by 3780 pixels a metre.
ByteVector BuildBmp(const Dib& dib);

// The mask is as stored; its rows are added to the header's height.
ByteVector BuildIconBitmap(Dib dib, const ByteVector& mask);
ByteVector NoiseIconMask(QUORDimension size);
// From bitmaps and PNG files. They are stored in the reverse order of the directory.
ByteVector BuildIcon(const std::vector<ByteVector>& images, bool cursor = false);

// Small sound files of every variant.
std::vector<ByteVector> SampleBmpFiles();
std::vector<ByteVector> SampleIconFiles();

struct BmpEncoding : Encoding {
  explicit BmpEncoding(MemoryStream* file = nullptr);
  // The triples must outlive the write.
  QUORError SetPalette(ByteSpan palette) const;
};

struct IconEncoding : Encoding {
  explicit IconEncoding(MemoryStream* file = nullptr);
};

}  // namespace QUOR::Test
