/*
 * Turns code counts and symbols into a direct lookup for codes of up to kLookupBits bits, and into
 * per-length limits and offsets with which FindLongCode searches the longer ones. Build must have
 * run before either is read.
 */
#include "jpeg/decode/huffman_table.h"

#include <algorithm>

namespace GXJPEG::Impl {

// Canonical codes rise with their length, so the lookup fills from its start without gaps. Codes
// that overflow the code space cannot be reached.
void HuffmanTable::Build(const HuffmanDefinition& definition, int maxValueBits) {
  HuffmanSymbol* unfilled = std::begin(lookup);
  uint32_t code = 0;
  uint32_t index = 0;
  for (int length = 1; length <= kMaxCodeLength; ++length, code *= 2) {
    // May wrap below zero, and wraps back when a code is added. After two codes of length 2, the
    // first of length 3 is 4 with index 2: the offset is -2, and 4 - 2 gives place 2.
    offset[length] = index - code;
    for (int i = 0; i < definition.counts[length - 1]; ++i, ++index, ++code) {
      const uint8_t symbol = definition.symbols[index];
      const int valueBits = std::min(symbol & 15, maxValueBits);
      symbols[index] = {.bitCount = static_cast<uint8_t>(length + valueBits),
                        .run = static_cast<uint8_t>(symbol >> 4),
                        .valueMask = static_cast<uint16_t>((1 << valueBits) - 1)};
      if (length <= kLookupBits && unfilled != std::end(lookup)) {
        unfilled = std::fill_n(unfilled, 1 << (kLookupBits - length), symbols[index]);
      }
    }
    limit[length] = code << (kMaxCodeLength - length);
  }
  std::fill(unfilled, std::end(lookup), HuffmanSymbol{});
}

HuffmanSymbol HuffmanTable::FindLongCode(uint64_t bits) const {
  const auto top = static_cast<uint32_t>(bits >> (64 - kMaxCodeLength));
  for (int length = kLookupBits + 1; length <= kMaxCodeLength; ++length) {
    if (top < limit[length]) return symbols[offset[length] + (top >> (kMaxCodeLength - length))];
  }
  return {};
}

}  // namespace GXJPEG::Impl
