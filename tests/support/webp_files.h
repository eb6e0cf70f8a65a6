#pragma once

// WebP files made and read by libwebp itself.

#include <string>

#include "support/image.h"

namespace QUOR::Test {

struct WebPChunk {
  std::string name;
  ByteVector bytes;
};

// From RGB or RGBA in the natural order.
ByteVector MakeWebP(const Image& image, bool lossless, const std::vector<WebPChunk>& chunks = {});

struct WebPTestFrame {
  Image image;
  QUORPoint origin;  // Even numbers.
  bool blends = false;
  bool disposes = false;
  bool lossless = true;
  int duration = 100;
};

ByteVector MakeWebPAnimation(QUORDimension canvas, const std::vector<WebPTestFrame>& frames,
                             int loopCount = 0);
// Frames of random area, alpha, coding, blending and disposal.
ByteVector RandomWebPAnimation(QUORDimension canvas, uint32_t frameCount, uint32_t seed);

// Every frame as the whole canvas, or the one image of a still; in RGBA.
std::vector<Image> ReadWebP(ByteSpan file);

}  // namespace QUOR::Test
