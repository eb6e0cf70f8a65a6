/*
 * Walks through a byte view from front to back. Every field goes through Take, which alone checks
 * the length and moves the reader on, and the byte order functions then decode what it answers.
 */
#pragma once

#include <algorithm>
#include <string_view>

#include "base/buffer.h"
#include "base/byte_order.h"

namespace QUOR::Impl {

inline ByteView AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

inline bool StartsWith(ByteView bytes, std::string_view prefix) {
  // The length is tested first, since `first` must not be asked for more bytes than there are. An
  // empty prefix matches anything.
  return bytes.size() >= prefix.size() &&
         std::ranges::equal(bytes.first(prefix.size()), AsBytes(prefix));
}

// Reads fields from bytes in memory, and throws `onShort` rather than read past their end: a code
// of the library's, or of the JPEG engine's.
template <class ErrorCode>
class BasicByteReader {
 public:
  BasicByteReader(ByteView bytes, ErrorCode onShort) : rest_(bytes), onShort_(onShort) {}

  ByteView Rest() const { return rest_; }
  size_t Remaining() const { return rest_.size(); }

  ByteView Take(size_t count) {
    // The check comes before the move, so a failed read uses up nothing: with 3 bytes left, U32LE
    // throws and Remaining() is still 3.
    if (count > rest_.size()) ThrowError(onShort_, SourceLocation::current());
    const ByteView taken = rest_.first(count);
    rest_ = rest_.subspan(count);
    // The answer points into the memory that the reader was given, which must outlive it.
    return taken;
  }
  void Skip(size_t count) { Take(count); }

  uint8_t U8() { return Take(1)[0]; }
  uint16_t U16LE() { return LoadLE<uint16_t>(Take(2).data()); }
  uint16_t U16BE() { return LoadBE<uint16_t>(Take(2).data()); }
  uint32_t U32LE() { return LoadLE<uint32_t>(Take(4).data()); }
  uint32_t U32BE() { return LoadBE<uint32_t>(Take(4).data()); }
  uint64_t U64BE() { return LoadBE<uint64_t>(Take(8).data()); }

 private:
  ByteView rest_;
  ErrorCode onShort_;
};

class ByteReader : public BasicByteReader<QUORError> {
 public:
  explicit ByteReader(ByteView bytes, QUORError onShort = eQUORErrorEndOfData)
      : BasicByteReader(bytes, onShort) {}
};

}  // namespace QUOR::Impl
