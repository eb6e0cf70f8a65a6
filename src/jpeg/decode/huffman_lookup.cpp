#include "jpeg/decode/huffman_lookup.h"

#include <algorithm>

namespace GXJPEG::Impl::inline Decoding {

// Canonical codes rise with their length, so the lookup fills from its start without gaps. Codes
// that overflow the code space cannot be reached.
void HuffmanLookup::Build(const HuffmanTable& table, int maxValueBits) {
  HuffmanSymbol* unfilled = std::begin(lookup);
  uint32_t index = 0;
  std::ranges::fill(limit, 0);
  table.ForEachCode([&](uint8_t symbol, uint32_t code, uint32_t length) {
    const int valueBits = std::min(symbol & 15, maxValueBits);
    symbols[index] = {.bitCount = static_cast<uint8_t>(length + valueBits),
                      .run = static_cast<uint8_t>(symbol >> 4),
                      .valueMask = static_cast<uint16_t>((1 << valueBits) - 1)};
    if (length <= kLookupBits && unfilled != std::end(lookup)) {
      unfilled = std::fill_n(unfilled, 1 << (kLookupBits - length), symbols[index]);
    }
    limit[length] = (code + 1) << (kMaxCodeLength - length);
    offset[length] = index++ - code;
  });
  std::fill(unfilled, std::end(lookup), HuffmanSymbol{});
}

HuffmanSymbol HuffmanLookup::FindLongCode(uint64_t bits) const {
  const auto top = static_cast<uint32_t>(bits >> (64 - kMaxCodeLength));
  for (uint32_t length = kLookupBits + 1; length <= kMaxCodeLength; ++length) {
    if (top < limit[length]) return symbols[offset[length] + (top >> (kMaxCodeLength - length))];
  }
  return {};
}

}  // namespace GXJPEG::Impl::inline Decoding
