#pragma once

// Entropy coding takes two steps. Blocks become tokens, which name a Huffman symbol without
// needing its code; tokens become bits once the tables are known. In between they can be counted.

#include <cstddef>
#include <cstdint>

#include "jpeg/encode/block.h"
#include "jpeg/huffman.h"

namespace GXJPEG::Impl::inline Encoding {

// The high half is alphabet x 256 + symbol; the low half holds the bits that follow the code.
using Token = uint32_t;

// An alphabet is a Huffman table: the four for DC, then the four for AC. The last is for bits that
// follow no code; its symbol is their number.
constexpr uint32_t kFirstAcAlphabet = kTablesPerClass;
constexpr uint32_t kPlainBitsAlphabet = 2 * kTablesPerClass;
constexpr uint32_t kAlphabetCount = kPlainBitsAlphabet + 1;
constexpr uint32_t kMaxPlainBits = 16;

// An AC symbol is a run of zeros x 16 + the size of the value that ends it. With a size of 0 it is
// sixteen zeros, or else ends 2^run blocks or more.
constexpr uint32_t kRunUnit = 16;
constexpr uint32_t kEndOfBlock = 0x00;
constexpr uint32_t kSixteenZeros = 0xF0;
constexpr uint32_t kMaxDcSize = 11;
constexpr uint32_t kMaxAcSize = 10;

[[gnu::always_inline]] constexpr Token MakeToken(uint32_t alphabet, uint32_t symbol = 0,
                                                 uint32_t bits = 0) {
  return (alphabet * kSymbolCount + symbol) << 16 | bits;
}
[[gnu::always_inline]] constexpr uint32_t CodeIndex(Token token) { return token >> 16; }
[[gnu::always_inline]] constexpr uint32_t TrailingBits(Token token) { return token & 0xFFFF; }

// What a coefficient or a difference of two adds to a token: its size and its bits.
struct ValueTokens {
  static constexpr int kLimit = 2 * kMaxCoefficient;
  [[gnu::always_inline]] Token operator[](ptrdiff_t value) const { return tokens[kLimit + value]; }

  Token tokens[2 * kLimit + 1];
};

extern const ValueTokens kValueTokens;

// What is written for a token, at its CodeIndex.
struct Code {
  uint32_t bits;    // Shifted left to make room for the trailing bits.
  uint32_t length;  // With the trailing bits, so at most 27. Zero for a symbol without a code.
};

// Appends the tokens of the coefficients in `mask`, none of which lies before position `next`.
// value(k) gives the k-th coefficient.
template <class Value>
[[gnu::always_inline]] inline Token* AppendRuns(uint64_t mask, uint32_t next, Token alphabet,
                                                Token* out, Value value) {
  for (; mask != 0; mask &= mask - 1) {
    const auto k = static_cast<uint32_t>(__builtin_ctzll(mask));
    uint32_t run = k - next;
    for (; __builtin_expect(run >= kRunUnit, 0); run -= kRunUnit) {
      *out++ = alphabet + MakeToken(0, kSixteenZeros);
    }
    *out++ = alphabet + MakeToken(0, run * kRunUnit) + kValueTokens[value(k)];
    next = k + 1;
  }
  return out;
}

}  // namespace GXJPEG::Impl::inline Encoding
