#include "base/zlib_stream.h"

#include <algorithm>
#include <limits>

namespace QUOR::Impl {
namespace {

z_stream NewStream() {
  return {
      .zalloc = [](void*, uInt count, uInt size) { return AllocateOrNull(size_t{count} * size); },
      .zfree = [](void*, void* block) { ClientFree(block); }};
}

void Check(int status) {
  Require(status != Z_MEM_ERROR, eQUORErrorInsufficientMemory);
  Require(status == Z_OK || status == Z_STREAM_END, eQUORErrorFailed);
}

// Once zlib has used up one side of its stream, hands it as much of `rest` as it can count.
template <class Byte>
void Replenish(Bytef*& next, uInt& available, std::span<Byte>& rest) {
  if (available != 0) return;
  available = static_cast<uInt>(std::min<size_t>(rest.size(), std::numeric_limits<uInt>::max()));
  next = const_cast<Bytef*>(rest.data());
  rest = rest.subspan(available);
}

}  // namespace

Inflater::Inflater(ByteView input) : zlib_(NewStream()), unread_(input) {
  Check(inflateInit(&zlib_));
}

void Inflater::Fill(std::span<uint8_t> output) {
  while (!output.empty() || zlib_.avail_out != 0) {
    Replenish(zlib_.next_in, zlib_.avail_in, unread_);
    Replenish(zlib_.next_out, zlib_.avail_out, output);
    const int status = inflate(&zlib_, Z_SYNC_FLUSH);
    Check(status);
    Require(status == Z_OK || zlib_.avail_out == 0, eQUORErrorFailed);
  }
}

Deflater::Deflater(int level) : zlib_(NewStream()) { Check(deflateInit(&zlib_, level)); }

void Deflater::Compress(ByteView input, Bytes& output) {
  Check(deflateReset(&zlib_));
  output.resize(compressBound(input.size()));
  std::span<uint8_t> room = output;
  zlib_.avail_in = zlib_.avail_out = 0;
  for (int status = Z_OK; status != Z_STREAM_END; Check(status)) {
    Replenish(zlib_.next_in, zlib_.avail_in, input);
    Replenish(zlib_.next_out, zlib_.avail_out, room);
    status = deflate(&zlib_, input.empty() ? Z_FINISH : Z_NO_FLUSH);
  }
  output.resize(zlib_.total_out);
}

}  // namespace QUOR::Impl
