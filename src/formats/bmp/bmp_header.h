#pragma once

#include "core/decoder.h"
#include "formats/bmp/dib.h"

namespace QUOR::Impl {

constexpr uint32_t kBmpFileHeaderSize = 14;

// All that comes before the pixels of a BMP file.
struct BmpHeader {
  bool IsRunLengthCoded() const {
    return compression == DibCompression::kRle8 || compression == DibCompression::kRle4;
  }

  DibFormat format;
  DibCompression compression = DibCompression::kNone;
  bool bottomUp = true;
  uint32_t pixelOffset = 0;  // From the signature.
  Resolution resolution = Resolution::Default();
};

// Leaves the stream at the pixels.
BmpHeader ReadBmpHeader(InputStream& stream);

}  // namespace QUOR::Impl
