/*
 * Inflates a whole zlib stream in one libdeflate call, with a decompressor that is made at the
 * first call and kept for later ones.
 */
#include "formats/tiff/whole_inflater.h"

namespace QUOR::Impl::Tiff {

bool WholeInflater::Inflate(ByteView input, std::span<uint8_t> room, size_t needed) {
  if (!decompressor_) {
    decompressor_.reset(libdeflate_alloc_decompressor());
    Require(decompressor_ != nullptr, eQUORErrorInsufficientMemory);
  }
  size_t decoded = 0;
  const libdeflate_result result = libdeflate_zlib_decompress(
      decompressor_.get(), input.data(), input.size(), room.data(), room.size(), &decoded);
  // Since `decoded` is passed, libdeflate accepts a stream that leaves part of `room` unfilled,
  // hence the second test.
  return result == LIBDEFLATE_SUCCESS && decoded >= needed;
}

}  // namespace QUOR::Impl::Tiff
