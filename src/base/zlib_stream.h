#pragma once

// zlib streams that live in the host's memory. Their buffers may be larger than zlib's counters.

#include <zlib.h>

#include "base/buffer.h"

namespace QUOR::Impl {

class Inflater {
 public:
  explicit Inflater(QUORError onDamage = eQUORErrorFailed);
  Inflater(const Inflater&) = delete;
  ~Inflater() { inflateEnd(&zlib_); }

  // Goes as far as the input and the room allow, and moves both past what it has used. Answers
  // whether the stream has ended.
  bool Inflate(ByteView& input, std::span<uint8_t>& room);
  // A stream that cannot fill the output counts as damaged.
  void Fill(ByteView& input, std::span<uint8_t> output);

 private:
  z_stream zlib_;
  QUORError onDamage_;
};

// Cheaper to use again than to make.
class Deflater : public QUORBase {
 public:
  enum class Flush {
    kNone = Z_NO_FLUSH,
    kToByte = Z_SYNC_FLUSH,  // All input comes out, and another stream's blocks could follow.
    kFinish = Z_FINISH,
  };

  // Throws `onBadLevel` if zlib has no such level.
  explicit Deflater(int level, QUORError onBadLevel = eQUORErrorFailed);
  Deflater(const Deflater&) = delete;
  ~Deflater() { deflateEnd(&zlib_); }

  // The room that suffices for a stream of so much input, flushed once.
  static size_t Bound(size_t inputSize);

  // Moves the input and the room past what it has used. Answers false if it needs more room.
  bool Deflate(ByteView& input, std::span<uint8_t>& room, Flush flush);

  // Both make a new stream of the input. The first answers with the part of the room that it took.
  std::span<uint8_t> Compress(ByteView input, std::span<uint8_t> room, Flush flush);
  void Compress(ByteView input, Bytes& output);

  // The Adler-32 of the stream's input so far.
  uint32_t Checksum() const { return static_cast<uint32_t>(zlib_.adler); }

 private:
  z_stream zlib_;
};

}  // namespace QUOR::Impl
