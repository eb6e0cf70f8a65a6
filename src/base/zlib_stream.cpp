/*
 * Drives zlib over spans longer than its 32-bit counters: Pump feeds it in pieces and moves input
 * and room past what was used, and Check turns the last status into an exception. Inflate and
 * Deflate can continue one stream over many calls, while Compress starts a new one.
 */
#include "base/zlib_stream.h"

#include <algorithm>
#include <limits>

namespace QUOR::Impl {
namespace {

constexpr size_t kMostAtOnce = std::numeric_limits<uInt>::max();

z_stream NewStream() {
  // Widening `count` first keeps the product from wrapping at 32 bits.
  return {
      .zalloc = [](void*, uInt count, uInt size) { return AllocateOrNull(size_t{count} * size); },
      .zfree = [](void*, void* block) { ClientFree(block); }};
}

// Z_BUF_ERROR only says that zlib had nothing to do.
void Check(int status, QUORError onFailure) {
  Require(status != Z_MEM_ERROR, eQUORErrorInsufficientMemory);
  Require(status == Z_OK || status == Z_STREAM_END || status == Z_BUF_ERROR, onFailure);
}

// Calls inflate or deflate until it has used up the input or the room, or stops by itself.
int Pump(decltype(&inflate) code, z_stream& zlib, ByteView& input, std::span<uint8_t>& room,
         int flush) {
  int status = Z_OK;
  do {
    zlib.next_in = const_cast<Bytef*>(input.data());
    zlib.avail_in = static_cast<uInt>(std::min(input.size(), kMostAtOnce));
    zlib.next_out = room.data();
    zlib.avail_out = static_cast<uInt>(std::min(room.size(), kMostAtOnce));
    // The caller's flush waits for the last piece of input. With 5,000,000,000 bytes the first
    // call gets 4,294,967,295 and Z_NO_FLUSH, since Z_FINISH there would end the stream too early.
    status = code(&zlib, zlib.avail_in == input.size() ? flush : Z_NO_FLUSH);
    input = input.subspan(zlib.next_in - input.data());
    room = room.subspan(zlib.next_out - room.data());
  } while (status == Z_OK && !room.empty() && (zlib.avail_out == 0 || !input.empty()));
  return status;
}

}  // namespace

Inflater::Inflater(QUORError onDamage) : zlib_(NewStream()), onDamage_(onDamage) {
  Check(inflateInit(&zlib_), eQUORErrorFailed);
}

bool Inflater::Inflate(ByteView& input, std::span<uint8_t>& room) {
  const int status = Pump(inflate, zlib_, input, room, Z_SYNC_FLUSH);
  Check(status, onDamage_);
  return status == Z_STREAM_END;
}

void Inflater::Fill(ByteView& input, std::span<uint8_t> output) {
  // Inflate moves this function's own copy of the span, so what is left of it is the part not
  // filled.
  Inflate(input, output);
  Require(output.empty(), onDamage_);
}

Deflater::Deflater(int level, QUORError onBadLevel) : zlib_(NewStream()) {
  Check(deflateInit(&zlib_, level), onBadLevel);
}

size_t Deflater::Bound(size_t inputSize) {
  constexpr size_t kEmptyStoredBlock = 8;  // What a flush adds, rounded up.
  return compressBound(inputSize) + kEmptyStoredBlock;
}

bool Deflater::Deflate(ByteView& input, std::span<uint8_t>& room, Flush flush) {
  const int status = Pump(deflate, zlib_, input, room, static_cast<int>(flush));
  Check(status, eQUORErrorFailed);
  // Spare room shows that zlib did not stop for lack of it. Room filled to the last byte answers
  // false unless the stream has ended, because more output may be waiting.
  return status == Z_STREAM_END || !room.empty();
}

std::span<uint8_t> Deflater::Compress(ByteView input, std::span<uint8_t> room, Flush flush) {
  // Keeps the level and zlib's memory but drops any stream in progress.
  Check(deflateReset(&zlib_), eQUORErrorFailed);
  std::span<uint8_t> spare = room;
  Require(Deflate(input, spare, flush), eQUORErrorFailed);
  return room.first(room.size() - spare.size());
}

void Deflater::Compress(ByteView input, Bytes& output) {
  output.resize(Bound(input.size()));
  output.resize(Compress(input, output, Flush::kFinish).size());
}

}  // namespace QUOR::Impl
