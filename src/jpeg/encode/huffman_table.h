#pragma once

// Huffman tables: made from counts, chosen by quality level, or taken from the caller.

#include <array>
#include <bitset>
#include <cstdint>
#include <span>

#include "jpeg/encode/records.h"
#include "jpeg/encode/token.h"

namespace GXJPEG::Impl::inline Encoding {

// Both are indexed by alphabet.
using TablesInUse = std::bitset<kPlainBitsAlphabet>;
using HuffmanTables = std::array<HuffmanTable, kPlainBitsAlphabet>;

class SymbolCounts {
 public:
  void Add(std::span<const Token> tokens) {
    for (const Token token : tokens) ++counts_[CodeIndex(token)];
  }
  void Add(const SymbolCounts& other);
  // Counts every symbol that a sequential scan can hold once more, so that each gets a code.
  void AddEverySymbol();

  std::span<const uint64_t> Of(uint32_t alphabet) const {
    return {counts_.data() + alphabet * kSymbolCount, kSymbolCount};
  }

 private:
  std::array<uint64_t, kAlphabetCount* kSymbolCount> counts_ = {};
};

HuffmanTables BuildOptimalTables(TablesInUse inUse, const SymbolCounts& counts);
HuffmanTables SelectBuiltInTables(TablesInUse inUse, GXJPEGQualityLevel level);
HuffmanTables TakeClientTables(TablesInUse inUse, const GXJPEGEncodeParameters& parameters);

// Whether a sequential scan of 8-bit samples can hold the symbol.
bool IsSequentialSymbol(uint32_t alphabet, uint32_t symbol);

using CodeBook = std::array<Code, kAlphabetCount * kSymbolCount>;

CodeBook MakeCodeBook(const HuffmanTables& tables);

}  // namespace GXJPEG::Impl::inline Encoding
