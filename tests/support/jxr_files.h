#pragma once

// JPEG XR files read by jxrlib itself.

#include "support/image.h"

namespace QUOR::Test {

struct JXRContents {
  Image image;  // With the order of the file's pixel format.
  bool isCmyk;
  // What the header says.
  uint32_t internalColorFormat;  // 0 grey, 1 to 3 for 4:2:0, 4:2:2 and 4:4:4, 4 CMYK.
  uint32_t overlapLevel;
  bool inFrequencyOrder;
  bool hasPlanarAlpha;
  QUORDimension tiles;
};

JXRContents ReadJXR(ByteSpan file);

}  // namespace QUOR::Test
