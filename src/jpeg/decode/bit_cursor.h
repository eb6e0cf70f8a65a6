#pragma once

#include "base/byte_order.h"
#include "jpeg/decode/huffman_lookup.h"

namespace GXJPEG::Impl::inline Decoding {

// A symbol, and the value that was coded after it.
struct Token {
  [[gnu::always_inline]] bool IsBadCode() const { return symbol.bitCount == 0; }
  [[gnu::always_inline]] bool HasValue() const { return symbol.valueMask != 0; }

  HuffmanSymbol symbol;
  int32_t value;
};

// A place in entropy-coded data whose stuffing has been removed. The block decoders keep a copy in
// registers. It makes no test of its own: see EntropyReader::PrepareBlock.
//
// Between calls at least 16 bits are buffered, which is enough to find any code.
struct BitCursor {
  // Tops the buffer up to 56 bits or more, without a branch. The bits of a byte that does not fit
  // whole are put in too; the next refill puts the same bits in the same places.
  [[gnu::always_inline]] void Refill() {
    bits |= QUOR::Impl::LoadBE<uint64_t>(next) >> count;
    next += (count ^ 63) >> 3;
    count |= 56;
  }

  // At most 32.
  [[gnu::always_inline]] uint32_t ReadBits(uint32_t bitCount) {
    Refill();
    const auto value = static_cast<uint32_t>(bits >> 1 >> (63 - bitCount));
    Drop(bitCount);
    return value;
  }

  // The time of a scan is the chain from each lookup to the next. Refill comes after the lookup so
  // that it runs beside that chain, as the extraction of the value does.
  [[gnu::always_inline]] Token ReadToken(const HuffmanLookup& table) {
    const HuffmanSymbol& found = table.lookup[bits >> (64 - HuffmanLookup::kLookupBits)];
    HuffmanSymbol symbol = {found.bitCount, found.run, found.valueMask};
    Refill();
    if (symbol.bitCount == 0) [[unlikely]] {
      symbol = table.FindLongCode(bits);
    }
    const int32_t mask = symbol.valueMask;
    const int32_t coded = static_cast<int32_t>(bits >> (-symbol.bitCount & 63)) & mask;
    Drop(symbol.bitCount);
    // The lower half of the coded values stands for the negative ones.
    return {symbol, coded - (mask & ((2 * coded - mask) >> 31))};
  }

  [[gnu::always_inline]] void Drop(uint32_t bitCount) {
    bits <<= bitCount;
    count -= bitCount;
  }

  uint64_t bits = 0;  // Left-aligned.
  uint64_t count = 0;
  const uint8_t* next = nullptr;
};

}  // namespace GXJPEG::Impl::inline Decoding
