#pragma once

#include <algorithm>
#include <cstring>

#include "base/buffer.h"
#include "quor/streams.h"

namespace QUOR::Impl {

// Reads ahead for a stream. The host's position is Unread() bytes beyond the stream's.
class ReadCache {
 public:
  // With a capacity of 0 every read goes to the host.
  explicit ReadCache(uint64_t capacity) : capacity_(capacity) {}

  uint64_t Unread() const { return end_ - next_; }
  // The bytes read from the host and still held, those delivered as well as those to come. The
  // host's position is Held() bytes beyond the first of them.
  uint64_t Held() const { return end_; }
  void Drop() { next_ = end_ = 0; }

  // Moves to a held byte, counted from the first, and answers whether it is held.
  bool MoveTo(uint64_t held) {
    if (held > end_) return false;
    next_ = held;
    return true;
  }

  // Calls fetch(buffer, count) -> count at most once. What the cache could not hold anyway goes
  // straight into the caller's buffer.
  template <class Fetch>
  uint64_t Read(void* buffer, uint64_t count, Fetch fetch) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    const uint64_t cached = Take(bytes, count);
    const uint64_t missing = count - cached;
    if (missing == 0) return count;
    if (missing >= capacity_) return cached + std::min(fetch(bytes + cached, missing), missing);

    if (storage_.empty()) storage_ = Buffer<uint8_t>(capacity_);
    Drop();
    end_ = std::min(fetch(storage_.data(), capacity_), capacity_);
    return cached + Take(bytes + cached, missing);
  }

  // Moves within the held bytes, forwards or back, and answers true, or else drops them and makes
  // `offset` what to tell the host.
  bool Seek(int64_t& offset, QUORSeekOrigin origin) {
    if (origin == eQUORSeekFromCurrent) {
      // Unsigned arithmetic wraps a step back round to the same place.
      const uint64_t target = next_ + static_cast<uint64_t>(offset);
      if (MoveTo(target)) return true;
      offset = static_cast<int64_t>(static_cast<uint64_t>(offset) - Unread());
    }
    Drop();
    return false;
  }

 private:
  uint64_t Take(uint8_t* to, uint64_t count) {
    const uint64_t taken = std::min(count, Unread());
    if (taken != 0) std::memcpy(to, &storage_[next_], taken);
    next_ += taken;
    return taken;
  }

  uint64_t capacity_;
  Buffer<uint8_t> storage_;
  uint64_t next_ = 0;
  uint64_t end_ = 0;
};

}  // namespace QUOR::Impl
