#pragma once

#include <cstddef>

#include "jpeg/decode/bit_cursor.h"
#include "jpeg/decode/stream_reader.h"

namespace GXJPEG::Impl::inline Decoding {

// Feeds a BitCursor with the entropy-coded data up to the next marker, and with zeros after it. The
// stuffing is removed a stretch at a time, and the marker stays in the stream.
class EntropyReader {
 public:
  explicit EntropyReader(JPEGStreamReader& stream) : stream_(stream) { BeginInterval(); }
  EntropyReader(const EntropyReader&) = delete;
  EntropyReader& operator=(const EntropyReader&) = delete;

  // A block decoder takes the cursor, and gives it back before anything else is asked here.
  [[gnu::always_inline]] BitCursor Cursor() const { return cursor_; }
  [[gnu::always_inline]] void SetCursor(const BitCursor& cursor) { cursor_ = cursor; }

  // Makes sure that the cursor can read any one block. True if it has just taken in the end of the
  // data, before which every block was read from real bytes, or if it finds the cursor far past
  // that end.
  [[gnu::always_inline]] bool PrepareBlock(BitCursor& cursor) {
    if (cursor.next > limit_) [[unlikely]] {
      cursor.next = Extend(cursor.next);
      return ended_;
    }
    return false;
  }

  // Whether a whole byte or more is left before the end. Takes in more of the data to see.
  bool HasLeftoverBytes();
  // Whether the rest of the data up to that point is in the buffer, so that the cursor can be set
  // back to an earlier place in it.
  bool HasTakenEnd() const { return ended_; }
  // Whether zeros from beyond that point have been read as data.
  bool HasOverrun() const;
  bool EndsAtRestart() const { return marker_ && IsRestart(*marker_); }
  // Whether a marker ends the data, rather than the end of the stream.
  bool EndsAtMarker() const { return marker_.has_value(); }

  // Drops the rest of the interval. If a restart marker follows, starts on the data after it and
  // answers its number.
  std::optional<uint32_t> ReadRestartMarker();

 private:
  // A block has at most 64 x (16 code + 15 value) bits; the cursor runs up to 8 bytes ahead of the
  // bits that it has used, and loads 8 more.
  static constexpr size_t kBlockReach = 248 + 8 + 8;
  static constexpr size_t kCapacity = 8192;

  void BeginInterval();
  // Of the data in the buffer: negative once zeros from past its end have been read.
  ptrdiff_t UnreadBits() const {
    return (end_ - cursor_.next) * 8 + static_cast<ptrdiff_t>(cursor_.count);
  }
  const uint8_t* Extend(const uint8_t* next);
  void Unstuff();

  JPEGStreamReader& stream_;
  BitCursor cursor_;
  const uint8_t* limit_ = nullptr;  // The last place from which a block may begin.
  uint8_t* end_ = nullptr;
  bool ended_ = false;
  std::optional<uint8_t> marker_;
  uint8_t buffer_[kCapacity + sizeof(uint64_t) + kBlockReach];
};

}  // namespace GXJPEG::Impl::inline Decoding
