#pragma once

#include <webp/decode.h>

#include <utility>

#include "base/buffer.h"
#include "base/owned.h"
#include "imaging/pixel_layout.h"

namespace QUOR::Impl {

// Decodes a still image row by row, no further than it is asked to.
class WebPStill {
 public:
  // Into the host's buffer for all of it. The file and the pixels must outlive the object.
  WebPStill(ByteView file, const PixelLayout& layout, uint8_t* pixels);
  // Into libwebp's own, which it makes once it has accepted the header: the rows are copied out.
  WebPStill(ByteView file, const PixelLayout& layout);

  // Returns once the first `rowCount` rows are there.
  void DecodeUpTo(uint32_t rowCount);
  // Decodes up to the end of the rows and copies them, without padding.
  void CopyRows(uint32_t firstRow, uint32_t rowCount, uint8_t* out);
  // Where the rows from `firstRow` on that libwebp has made are two or more copies of one row, up
  // to `rowCount` of them: copies that row, without padding, and answers how many they are.
  // Otherwise 0. A compare costs far less than filtering the row again.
  uint32_t CopyRepeatedRows(uint32_t firstRow, uint32_t rowCount, uint8_t* out);

 private:
  uint32_t DecodedRows() const;
  // The first of libwebp's rows, and how far apart they are.
  std::pair<const uint8_t*, size_t> DecodedPixels() const;

  ByteView file_;
  PixelLayout layout_;
  Owned<WebPIDecoder, WebPIDelete> decoder_;
  size_t bytesFed_ = 0;
  VP8StatusCode status_ = VP8_STATUS_SUSPENDED;
};

}  // namespace QUOR::Impl
