#pragma once

#include <array>

#include "core/read_cache.h"

namespace QUOR::Impl {

class InputStream : public QUORBase {
 public:
  static constexpr uint64_t kCacheSize = 8192;

  InputStream(void* context, const QUORInputStreamCallBacks& callbacks, uint64_t cacheSize)
      : context_(context), callbacks_(callbacks), cache_(cacheSize) {}

  // Answers with the number of bytes that came; fewer than asked means the end of the data.
  uint64_t Read(void* buffer, uint64_t count);
  void ReadExact(void* buffer, uint64_t count, QUORError onShort = eQUORErrorInvalidArgument);

  // A record of fixed size, to be taken apart by a ByteReader.
  template <size_t kSize>
  std::array<uint8_t, kSize> ReadArray(QUORError onShort = eQUORErrorInvalidArgument) {
    std::array<uint8_t, kSize> bytes;
    ReadExact(bytes.data(), kSize, onShort);
    return bytes;
  }

  // For a length that a file merely claims: the result grows as the bytes arrive, and is shorter
  // than `count` if the data ends first.
  Bytes ReadUpTo(uint64_t count);

  // Answers false if the host's seek failed. Reads then deliver nothing, rather than bytes from the
  // wrong place, until a seek from the start or the end succeeds.
  bool Seek(int64_t offset, QUORSeekOrigin origin);
  bool SeekTo(uint64_t position) {
    return Seek(static_cast<int64_t>(position), eQUORSeekFromStart);
  }
  bool Skip(uint64_t count) { return Seek(static_cast<int64_t>(count), eQUORSeekFromCurrent); }

  bool HasSeek() const { return callbacks_.seek != nullptr; }
  bool HasGetPosition() const { return callbacks_.getPosition != nullptr; }
  uint64_t Tell();
  // Leaves the stream at its end. Answers 0 if it cannot get there.
  uint64_t Length() { return Seek(0, eQUORSeekFromEnd) ? Tell() : 0; }

 private:
  void* context_;
  QUORInputStreamCallBacks callbacks_;
  ReadCache cache_;
  bool positionLost_ = false;
};

}  // namespace QUOR::Impl
