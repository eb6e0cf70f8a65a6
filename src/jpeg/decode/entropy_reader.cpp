#include "jpeg/decode/entropy_reader.h"

#include <algorithm>
#include <cstring>

namespace GXJPEG::Impl::inline Decoding {

void EntropyReader::BeginInterval() {
  end_ = buffer_;
  ended_ = false;
  marker_.reset();
  cursor_ = {.next = Extend(buffer_)};
  cursor_.Refill();
}

const uint8_t* EntropyReader::Extend(const uint8_t* next) {
  // The limit then lies a whole bit buffer past the end, so going back to it changes neither the
  // bits that are read nor the fact of the overrun.
  if (ended_) return limit_;

  const size_t kept = end_ - next;
  std::memmove(buffer_, next, kept);
  end_ = buffer_ + kept;
  Unstuff();
  if (ended_) {
    limit_ = end_ + sizeof(uint64_t);
    std::memset(end_, 0, sizeof(uint64_t) + kBlockReach);
  } else {
    limit_ = end_ - kBlockReach;
  }
  return buffer_;
}

void EntropyReader::Unstuff() {
  const uint8_t* const full = buffer_ + kCapacity;
  while (end_ < full && !ended_) {
    if (!stream_.Ensure(1)) {
      ended_ = true;
    } else if (stream_.Available()[0] != kMarkerPrefix) {
      end_ = std::ranges::copy(stream_.TakePlainBytes(full - end_), end_).out;
    } else if (const std::optional<uint8_t> code = stream_.PeekCode(); code == 0) {
      *end_++ = stream_.Take(2)[0];
    } else {
      marker_ = code;
      ended_ = true;
    }
  }
}

bool EntropyReader::HasOverrun() const { return ended_ && UnreadBits() < 0; }

// Until the end is in the buffer, what is there may be all that was left: the marker can follow
// right after it.
bool EntropyReader::HasLeftoverBytes() {
  if (!ended_) cursor_.next = Extend(cursor_.next);
  return !ended_ || UnreadBits() >= 8;
}

std::optional<uint32_t> EntropyReader::ReadRestartMarker() {
  const std::optional<uint8_t> marker = stream_.FindMarker();
  if (!marker || !IsRestart(*marker)) return std::nullopt;
  stream_.Take(2);
  BeginInterval();
  return *marker - kRST0;
}

}  // namespace GXJPEG::Impl::inline Decoding
