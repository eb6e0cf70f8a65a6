#pragma once

#include <cstdint>
#include <span>

#include "jpeg/allocator.h"
#include "jpeg/encode/huffman_table.h"
#include "jpeg/encode/kernels.h"

namespace GXJPEG::Impl::inline Encoding {

// Gathers bytes for the caller's write callback.
class JPEGOutputStream {
 public:
  explicit JPEGOutputStream(const GXJPEGOutputCallbacks& callbacks);

  void WriteBlock(std::span<const uint8_t> bytes);
  // Hands over what is left and has the caller flush it.
  void Finish();

 private:
  void FlushBuffer();
  void Send(std::span<const uint8_t> bytes) const;

  GXJPEGOutputCallbacks callbacks_;
  Array<uint8_t> buffer_;
  size_t fill_ = 0;
};

// Entropy-coded data in growing memory, so that rows can be coded side by side and joined later.
class JPEGOutputByteStream {
 public:
  void PutTokens(std::span<const Token> tokens, const CodeBook& codes, const Kernels& kernels);
  // Fills the last byte with ones.
  void FlushBits();
  // Ends the restart interval that MCU row `mcuRow` makes.
  void WriteRestartMarker(uint32_t mcuRow);
  // Moves the whole bytes; pending bits stay.
  void AppendToParent(JPEGOutputStream& parent);

 private:
  uint8_t* Reserve(size_t count);

  Array<uint8_t> memory_;
  size_t used_ = 0;
  PendingBits pending_;
};

}  // namespace GXJPEG::Impl::inline Encoding
