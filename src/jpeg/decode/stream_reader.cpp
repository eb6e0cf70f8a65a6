/*
 * Gives the parsers and the entropy decoder one view of the stream, whether it is in memory or
 * comes from callbacks. Taking bytes only moves the front of available_; with callbacks, Refill
 * moves what is left to the start of the window and reads more behind it. The marker search is
 * built on these steps.
 */
#include "jpeg/decode/stream_reader.h"

#include <algorithm>
#include <cstring>

namespace GXJPEG::Impl::inline Decoding {
namespace {

constexpr size_t kWindowBytes = 1 << 16;  // Holds the longest segment.
constexpr size_t kReadAheadBytes = 1 << 15;

}  // namespace

JPEGStreamReader::JPEGStreamReader(const GXJPEGInputCallbacks& callbacks)
    : callbacks_(callbacks), window_(kWindowBytes), available_(window_.data(), 0) {}

bool JPEGStreamReader::Refill(size_t count) {
  if (callbacks_.read == nullptr) return false;
  size_t filled = available_.size();
  std::memmove(window_.data(), available_.data(), filled);
  const size_t wanted = std::max(count, kReadAheadBytes);
  // A short read is followed by another. The bytes that come with the last answer still count, but
  // after it the callbacks are gone and later refills fail at once.
  while (filled < count && callbacks_.read != nullptr) {
    const auto asked = static_cast<uint32_t>(wanted - filled);
    uint32_t got = 0;
    const bool hasMore = callbacks_.read(callbacks_.context, &window_[filled], asked, &got);
    if (!hasMore || got == 0) callbacks_ = {};
    filled += std::min(got, asked);
  }
  available_ = {window_.data(), filled};
  return filled >= count;
}

ByteView JPEGStreamReader::TakePlainBytes(size_t limit) {
  const size_t count = std::min(limit, available_.size());
  const auto* prefix =
      static_cast<const uint8_t*>(std::memchr(available_.data(), kMarkerPrefix, count));
  return Take(prefix != nullptr ? prefix - available_.data() : count);
}

std::optional<uint8_t> JPEGStreamReader::PeekCode() {
  // Of FF FF D8 the first byte is dropped and D8 is told, with FF D8 still to be taken.
  for (; Ensure(2); Take(1)) {
    if (available_[1] != kMarkerPrefix) return available_[1];
  }
  return std::nullopt;
}

std::optional<uint8_t> JPEGStreamReader::FindMarker() {
  while (Ensure(1)) {
    if (!TakePlainBytes().empty()) continue;
    const std::optional<uint8_t> code = PeekCode();
    // A zero marks a stuffed 0xFF, which is data and is skipped. An empty answer also differs from
    // 0, so the end of the data leaves here too.
    if (code != 0) return code;
    Take(2);
  }
  return std::nullopt;
}

std::optional<uint8_t> JPEGStreamReader::NextMarker() {
  const std::optional<uint8_t> marker = FindMarker();
  if (marker) Take(2);
  return marker;
}

}  // namespace GXJPEG::Impl::inline Decoding
