#pragma once

// A strip or tile of Deflate data is one whole zlib stream of known decoded size, so it can be
// inflated in one call, which is two to three times faster than zlib's streaming.

#include <libdeflate.h>

#include "base/buffer.h"
#include "base/owned.h"

namespace QUOR::Impl::Tiff {

// Cheaper to use again than to make. Its 11 KB of tables come from the runtime's malloc, since this
// libdeflate lets only the whole process choose another allocator.
class WholeInflater {
 public:
  // Answers whether `input` starts with a sound stream that decodes to at least `needed` bytes
  // and fits in `room`. If not, `room` may hold anything, and the data is left to a streaming
  // reader, which fails what is damaged and cuts what is too long.
  bool Inflate(ByteView input, std::span<uint8_t> room, size_t needed);

 private:
  Owned<libdeflate_decompressor, libdeflate_free_decompressor> decompressor_;
};

}  // namespace QUOR::Impl::Tiff
