#pragma once

#include <array>
#include <cstdint>
#include <numeric>
#include <span>

namespace GXJPEG::Impl {

constexpr uint32_t kMaxCodeLength = 16;
constexpr uint32_t kSymbolCount = 256;

// A Huffman table as DHT holds it. One that was never defined has no codes.
struct HuffmanTable {
  // More than kSymbolCount only in a table that has not been checked.
  size_t CodeCount() const {
    return std::accumulate(codeCounts.begin(), codeCounts.end(), size_t{0});
  }
  std::span<const uint8_t> Symbols() const { return {symbols.data(), CodeCount()}; }

  // Calls visit(symbol, code, length) in the order of `symbols`, with the codes of T.81 Annex C.
  template <class Visit>
  void ForEachCode(Visit visit) const {
    const uint8_t* symbol = symbols.data();
    uint32_t code = 0;
    for (uint32_t length = 1; length <= kMaxCodeLength; ++length, code *= 2) {
      for (uint32_t i = 0; i < codeCounts[length - 1]; ++i) visit(*symbol++, code++, length);
    }
  }

  std::array<uint8_t, kMaxCodeLength> codeCounts = {};  // Of the lengths 1 to 16.
  std::array<uint8_t, kSymbolCount> symbols = {};       // In the order of their codes.
};

}  // namespace GXJPEG::Impl
