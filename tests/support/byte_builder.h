#pragma once

#include <string_view>

#include "support/memory_stream.h"

namespace QUOR::Test {

// Puts a file together: ByteBuilder().Text("BM").LE(4, size).bytes.
struct ByteBuilder {
  ByteBuilder& LE(int size, int64_t value) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return *this;
  }
  ByteBuilder& BE(int size, int64_t value) {
    while (size-- > 0) bytes.push_back(static_cast<uint8_t>(value >> (8 * size)));
    return *this;
  }
  ByteBuilder& Add(ByteSpan more) {
    for (const uint8_t byte : more) bytes.push_back(byte);
    return *this;
  }
  ByteBuilder& Text(std::string_view text) {
    return Add({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  }
  ByteBuilder& Zeros(size_t count) { return Add(ByteVector(count)); }
  // The bytes, behind their number in 32 big-endian bits.
  ByteBuilder& Counted(ByteSpan more) { return BE(4, std::ssize(more)).Add(more); }

  ByteVector bytes;
};

// A copy of the file with some bytes overwritten.
inline ByteVector Patched(ByteVector file, size_t offset, const ByteVector& replacement) {
  for (const uint8_t byte : replacement) file.at(offset++) = byte;
  return file;
}

}  // namespace QUOR::Test
