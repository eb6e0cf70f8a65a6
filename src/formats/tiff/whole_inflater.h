#pragma once

// A strip or tile of Deflate data is one whole zlib stream of known decoded size, so it can be
// inflated in one call, which is two to three times faster than zlib's streaming.

#include <libdeflate.h>

#include "base/buffer.h"
#include "base/owned.h"

namespace QUOR::Impl::Tiff {

// Cheaper to use again than to make. Its tables come from libdeflate's own allocator.
class WholeInflater {
 public:
  // Answers whether `input` starts with a sound stream that decodes to at least `needed` bytes
  // and fits in `room`. Otherwise what is in `room` is undefined, and a stream reader must judge
  // the data: it fails the same damage, and takes what is longer than the room.
  bool Inflate(ByteView input, std::span<uint8_t> room, size_t needed);

 private:
  Owned<libdeflate_decompressor, libdeflate_free_decompressor> decompressor_;
};

}  // namespace QUOR::Impl::Tiff
