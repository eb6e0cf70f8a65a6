/*
 * Implements the stream callbacks over a MemoryStream, which arrives as the context pointer. Each
 * callback first counts its call and fails if the test has chosen that one, before it touches the
 * position or the bytes. Reads, writes and seeks share one position. The Offered variants leave
 * out callbacks that the test has taken away.
 */
#include "support/memory_stream.h"

#include <algorithm>

namespace QUOR::Test {
namespace {

MemoryStream& StreamOf(void* context) { return *static_cast<MemoryStream*>(context); }

// Gives 0 beyond the end, where the subtraction would wrap.
uint64_t Room(uint64_t position, uint64_t end) { return position < end ? end - position : 0; }

QUORError Read(void* context, void* buffer, uint64_t count, uint64_t* got) {
  MemoryStream& stream = StreamOf(context);
  if (stream.reads.NextFails()) return MemoryStream::kFailure;
  const ByteSpan file = stream.Contents();
  *got = std::min(count, Room(stream.position, file.size()));
  // At or beyond the end there is no element to point to. The read still succeeds, with 0 bytes.
  if (*got != 0) std::copy_n(&file[stream.position], *got, static_cast<uint8_t*>(buffer));
  stream.position += *got;
  return eQUORErrorNone;
}

QUORError Write(void* context, const void* data, uint64_t count, uint64_t* written) {
  MemoryStream& stream = StreamOf(context);
  if (stream.writes.NextFails()) return MemoryStream::kFailure;
  *written = std::min(count, Room(stream.position, stream.capacity));
  // Returns before the resize below, so a position beyond the capacity does not enlarge the file.
  if (*written == 0) return eQUORErrorNone;

  ByteVector& file = stream.written;
  // A gap left by seeking beyond the end is filled with zeros. The subtraction below relies on
  // this.
  if (file.size() < stream.position) file.resize(stream.position);
  const auto* bytes = static_cast<const uint8_t*>(data);
  // Overwrites what exists and appends the rest: with 10 bytes and position 8, a write of 5
  // replaces 2 and adds 3.
  const uint64_t replaced = std::min(*written, file.size() - stream.position);
  std::copy_n(bytes, replaced, file.data() + stream.position);
  file.insert(file.end(), bytes + replaced, bytes + *written);
  stream.position += *written;
  return eQUORErrorNone;
}

QUORError Seek(void* context, int64_t offset, uint32_t origin) {
  MemoryStream& stream = StreamOf(context);
  if (stream.seeks.NextFails() || origin > eQUORSeekFromEnd) return MemoryStream::kFailure;
  const uint64_t bases[] = {0, stream.position, stream.Contents().size()};
  // Unsigned arithmetic wraps, so 5 and -3 give 2, while 5 and -8 give a huge number that the next
  // check refuses. The position then stays as it was.
  const uint64_t target = bases[origin] + static_cast<uint64_t>(offset);
  if (target > INT64_MAX) return MemoryStream::kFailure;
  stream.position = target;
  return eQUORErrorNone;
}

QUORError GetPosition(void* context, uint64_t* position) {
  MemoryStream& stream = StreamOf(context);
  if (stream.positions.NextFails()) return MemoryStream::kFailure;
  *position = stream.position;
  return eQUORErrorNone;
}

// The input and the input-output callbacks are separate types with the same three members.
template <class Callbacks>
Callbacks Readable() {
  Callbacks callbacks;
  callbacks.read = Read;
  callbacks.seek = Seek;
  callbacks.getPosition = GetPosition;
  return callbacks;
}

template <class Callbacks>
Callbacks Offered(Callbacks callbacks, const MemoryStream& stream) {
  if (!stream.canSeek) callbacks.seek = nullptr;
  if (!stream.canTell) callbacks.getPosition = nullptr;
  return callbacks;
}

}  // namespace

QUORInputStreamCallBacks MemoryStream::OfferedInputCallbacks() const {
  return Offered(InputCallbacks(), *this);
}

QUORInputOutputStreamCallBacks MemoryStream::OfferedInputOutputCallbacks() const {
  return Offered(InputOutputCallbacks(), *this);
}

QUORInputStreamCallBacks MemoryStream::InputCallbacks() {
  return Readable<QUORInputStreamCallBacks>();
}

QUOROutputStreamCallBacks MemoryStream::OutputCallbacks() {
  QUOROutputStreamCallBacks callbacks;
  callbacks.write = Write;
  return callbacks;
}

QUORInputOutputStreamCallBacks MemoryStream::InputOutputCallbacks() {
  auto callbacks = Readable<QUORInputOutputStreamCallBacks>();
  callbacks.write = Write;
  return callbacks;
}

}  // namespace QUOR::Test
