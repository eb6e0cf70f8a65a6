#pragma once

#include "base/buffer.h"
#include "core/output_stream.h"
#include "formats/gif/gif_syntax.h"

namespace QUOR::Impl {

// Compresses the indices of one frame into sub-blocks, all but the last of them full.
class LzwEncoder {
 public:
  LzwEncoder(OutputStream& stream, uint32_t rootBits);

  // Every index is below 2^rootBits.
  void Encode(ByteView indices);
  // Writes the last codes and the terminator. At least one index has been encoded.
  void FinishEncode();

 private:
  // What changes from code to code. The loop works on a copy, which stays in registers.
  struct State {
    void PutCode(uint32_t code);
    void TakeCode();

    uint8_t* out;
    uint64_t bits = 0;  // Fewer than eight, which do not make a byte yet.
    uint32_t bitCount = 0;
    uint32_t codeBits = 0;
    uint32_t nextCode = 0;
  };

  void EncodePiece(ByteView indices);
  void Reset(State& state);
  void WriteSubBlocks(size_t minimumLength);

  OutputStream& stream_;
  uint32_t rootBits_;
  // A hash table of the strings. A slot holds the prefix's code, the last index and the string's
  // own code, in 12, 8 and 12 bits, or 0.
  Buffer<uint32_t> slots_;
  Buffer<uint8_t> coded_;
  Buffer<uint8_t> framed_;
  State state_;
  std::optional<uint32_t> prefix_;  // The code of the string matched so far.
};

}  // namespace QUOR::Impl
