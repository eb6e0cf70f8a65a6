#pragma once

#include <array>
#include <optional>

#include "core/read_cache.h"

namespace QUOR::Impl {

class InputStream : public QUORBase {
 public:
  static constexpr uint64_t kCacheSize = 8192;

  InputStream(void* context, const QUORInputStreamCallBacks& callbacks, uint64_t cacheSize);

  // Answers with the number of bytes that came; fewer than asked means the end of the data. A read
  // that the host fails throws eQUORErrorReadFailed.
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

  // A seek to bytes that the cache still holds, behind or ahead, is served from them, and one ahead
  // is read on to where the host cannot seek: a host that only reads forward can be sniffed and
  // read in order. A seek that needs the host's and finds no callback throws
  // eQUORErrorNoSeekCallback; one that the host fails throws eQUORErrorReadFailed, and reads then
  // fail too, rather than deliver bytes from the wrong place, until a seek from the start or the
  // end succeeds. The answer is always true; it lets a caller say what it needs as
  // Require(stream.SeekTo(...)).
  bool Seek(int64_t offset, QUORSeekOrigin origin);
  bool SeekTo(uint64_t position) {
    return Seek(static_cast<int64_t>(position), eQUORSeekFromStart);
  }
  bool Skip(uint64_t count) { return Seek(static_cast<int64_t>(count), eQUORSeekFromCurrent); }

  bool HasSeek() const { return callbacks_.seek != nullptr; }
  bool HasGetPosition() const { return callbacks_.getPosition != nullptr; }
  // Throws eQUORErrorNoPositionCallback without the callback, and eQUORErrorReadFailed if it fails.
  uint64_t Tell();
  // Leaves the stream at its end.
  uint64_t Length() {
    Seek(0, eQUORSeekFromEnd);
    return Tell();
  }

 private:
  void ReadOn(uint64_t count);

  void* context_;
  QUORInputStreamCallBacks callbacks_;
  ReadCache cache_;
  // Where the host is, counted from the start of its data, as far as this stream knows.
  std::optional<uint64_t> hostPosition_;
  bool positionLost_ = false;
};

}  // namespace QUOR::Impl
