#pragma once

#include "formats/gif/gif_parser.h"

namespace QUOR::Impl {

// Decompresses the data of one frame after another, a whole string for each code.
class LzwDecoder {
 public:
  explicit LzwDecoder(GifParser& parser) : parser_(parser) {}

  // Starts on the parser's frame.
  void Start();
  // The next row of indices in the order stored, valid until the next call. Data that ends early
  // or holds an impossible code gives eQUORErrorInvalidValue.
  const uint8_t* DecodeRow();

 private:
  static constexpr uint32_t kNoCode = UINT32_MAX;
  static constexpr uint32_t kChunk = sizeof(uint64_t);

  // A string is stored in chunks of eight pixels, so that it is written eight at a time.
  struct String {
    uint64_t tail;  // Its last chunk, of one to eight pixels, the first in the low byte.
    uint16_t head;  // The code of the string before that chunk, if there is any.
    uint16_t length;
    uint8_t first;
  };

  // What changes from code to code. The loop works on a copy, which stays in registers.
  struct State {
    uint32_t bitPosition = 0;
    uint32_t bitCount = 0;
    uint32_t codeBits = 0;
    uint32_t nextCode = 0;
    uint32_t previousCode = kNoCode;
  };

  void DecodeUpTo(size_t wanted);
  uint32_t ReadCode(State& state);
  uint32_t Refill(uint32_t bitPosition, uint32_t bitCount);

  GifParser& parser_;
  uint32_t rootBits_ = 0;
  size_t rowWidth_ = 0;
  State state_;
  bool ended_ = false;
  Buffer<String> strings_;
  // Up to two bytes left over, a sub-block, and room to load a word at its last byte.
  std::array<uint8_t, 2 + Gif::kMaxSubBlockBytes + sizeof(uint32_t)> input_{};
  // Strings do not end with rows; the pixels from begin_ to end_ are not yet delivered.
  Buffer<uint8_t> pixels_;
  size_t begin_ = 0;
  size_t end_ = 0;
};

}  // namespace QUOR::Impl
