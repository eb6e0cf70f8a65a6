#pragma once

// What the encoding targets hand to an encoder.

#include "choices.h"
#include "jpeg/records.h"

namespace QUOR::Fuzz {

// Bytes that cannot be written, and end at a page that cannot be read. Unlike the address sanitizer
// this also stops the codec libraries, which are not instrumented.
class ReadOnlyBytes {
 public:
  // Repeats the pattern, or zeros if it is empty.
  ReadOnlyBytes(ByteSpan pattern, size_t size);
  ReadOnlyBytes(const ReadOnlyBytes&) = delete;
  ~ReadOnlyBytes();

  const uint8_t* data() const { return data_; }

 private:
  size_t readableBytes_;
  uint8_t* pages_;
  uint8_t* data_;
};

// A payload that is long enough is a JPEG table block and then samples. A shorter one is samples
// alone, and also the beginning of a table block.
struct Material {
  explicit Material(ByteSpan payload);

  GXJPEGTableInfo tables = {};
  ByteSpan samples;
};

// The size of an MCU, in pixels.
struct McuSize {
  explicit McuSize(const GXJPEGQuantizationInfo& frame);

  uint32_t width = 8;
  uint32_t height = 8;
};

}  // namespace QUOR::Fuzz
