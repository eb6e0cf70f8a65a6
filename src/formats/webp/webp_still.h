#pragma once

#include <webp/decode.h>

#include "base/buffer.h"
#include "base/owned.h"
#include "imaging/pixel_layout.h"

namespace QUOR::Impl {

// Decodes a still image into a buffer for all of it, no further than it is asked to.
class WebPStill {
 public:
  // The file and the pixels must outlive the object.
  WebPStill(ByteView file, const PixelLayout& layout, uint8_t* pixels);

  // Returns once the first `rowCount` rows are there.
  void DecodeUpTo(uint32_t rowCount);

 private:
  uint32_t DecodedRows() const;

  ByteView file_;
  uint32_t height_;
  Owned<WebPIDecoder, WebPIDelete> decoder_;
  size_t bytesFed_ = 0;
  VP8StatusCode status_ = VP8_STATUS_SUSPENDED;
};

}  // namespace QUOR::Impl
