#pragma once

// zlib streams that live in the host's memory. Their buffers may be larger than zlib's counters.

#include <zlib.h>

#include "base/buffer.h"

namespace QUOR::Impl {

class Inflater {
 public:
  // The input must outlive the object.
  explicit Inflater(ByteView input);
  Inflater(const Inflater&) = delete;
  ~Inflater() { inflateEnd(&zlib_); }

  // Delivers the next bytes. Throws eQUORErrorFailed if the stream is damaged or has too few.
  void Fill(std::span<uint8_t> output);

 private:
  z_stream zlib_;
  ByteView unread_;
};

// Cheaper to use again than to make.
class Deflater : public QUORBase {
 public:
  explicit Deflater(int level);
  Deflater(const Deflater&) = delete;
  ~Deflater() { deflateEnd(&zlib_); }

  // Replaces `output` by one complete stream.
  void Compress(ByteView input, Bytes& output);

 private:
  z_stream zlib_;
};

}  // namespace QUOR::Impl
