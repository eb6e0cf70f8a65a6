#pragma once

#include <optional>

#include "jpeg/allocator.h"
#include "jpeg/decode/records.h"
#include "jpeg/syntax.h"

namespace GXJPEG::Impl::inline Decoding {

using QUOR::Impl::ByteView;

// A window on the stream: all of it if it is in memory, otherwise what the callbacks last gave.
class JPEGStreamReader {
 public:
  explicit JPEGStreamReader(ByteView memory) : available_(memory) {}
  explicit JPEGStreamReader(const GXJPEGInputCallbacks& callbacks);

  // Makes `count` bytes available, a segment's worth at most; false if the data ends first.
  bool Ensure(size_t count) { return available_.size() >= count || Refill(count); }
  // Valid until the next Ensure.
  ByteView Available() const { return available_; }
  ByteView Take(size_t count) {
    const ByteView taken = available_.first(count);
    available_ = available_.subspan(count);
    return taken;
  }

  // Takes the bytes before the next 0xFF, as far as they are available and `limit` at most.
  ByteView TakePlainBytes(size_t limit = SIZE_MAX);
  // At a 0xFF: drops fill bytes, and tells what follows the last 0xFF without taking either.
  std::optional<uint8_t> PeekCode();
  // Drops entropy-coded data, or garbage, up to the next marker and tells it without taking it.
  std::optional<uint8_t> FindMarker();
  std::optional<uint8_t> NextMarker();

 private:
  bool Refill(size_t count);

  GXJPEGInputCallbacks callbacks_ = {};  // Forgotten once the data has ended.
  Array<uint8_t> window_;
  ByteView available_;
};

}  // namespace GXJPEG::Impl::inline Decoding
