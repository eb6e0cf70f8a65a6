#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "quor/streams.h"

namespace QUOR::Test {

using ByteVector = std::vector<uint8_t>;
using ByteSpan = std::span<const uint8_t>;

// A file in memory behind the stream callbacks, which can be made to fail. Seeking beyond the end
// is allowed, as in a real file.
struct MemoryStream {
  static constexpr size_t kNever = SIZE_MAX;
  // No code of the library's own, so a test can see it come through unchanged.
  static constexpr QUORError kFailure{0x1234};

  // Counts the calls of one kind.
  struct Calls {
    bool NextFails() { return count++ == failAt; }
    bool HasFailed() const { return count > failAt; }

    size_t count = 0;
    size_t failAt = kNever;  // Counted from 0.
  };

  MemoryStream() = default;
  // For reading only. The file is not copied.
  explicit MemoryStream(ByteSpan file) : borrowed(file) {}

  ByteSpan Contents() const { return borrowed.empty() ? ByteSpan(written) : borrowed; }

  static QUORInputStreamCallBacks InputCallbacks();
  static QUOROutputStreamCallBacks OutputCallbacks();
  static QUORInputOutputStreamCallBacks InputOutputCallbacks();
  // Those that this host offers: all of them, unless the test has taken some away.
  QUORInputStreamCallBacks OfferedInputCallbacks() const;
  QUORInputOutputStreamCallBacks OfferedInputOutputCallbacks() const;

  ByteSpan borrowed;
  ByteVector written;
  uint64_t position = 0;
  uint64_t capacity = UINT32_MAX;   // Writes run short here, without a code.
  bool cached = true;               // How Decoding and Encoding create their streams.
  uint64_t outputCacheSize = 1000;  // Of Encoding's stream, if cached.
  bool canSeek = true;              // Without, as a pipe: no seek callback.
  bool canTell = true;              // Without a position callback.
  Calls reads;
  Calls writes;
  Calls seeks;
  Calls positions;
};

}  // namespace QUOR::Test
