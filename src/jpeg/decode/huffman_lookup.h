#pragma once

#include "jpeg/decode/frame.h"

namespace GXJPEG::Impl::inline Decoding {

// A symbol in the form that lets its code and its value leave the bit buffer in one shift.
struct HuffmanSymbol {
  // The bits of the code and of the value after it. 0 says that no code matched; such a symbol
  // reads as the end of a block.
  uint8_t bitCount;
  uint8_t run;
  uint16_t valueMask;  // A one for each bit of the value.
};

struct HuffmanLookup {
  static constexpr int kLookupBits = 10;

  // No symbol takes more than `maxValueBits` after its code, whatever size it names.
  void Build(const HuffmanTable& table, int maxValueBits = kMaxValueBits);
  // For bits, left-aligned, that `lookup` has no code for.
  HuffmanSymbol FindLongCode(uint64_t bits) const;

  HuffmanSymbol lookup[1 << kLookupBits];
  HuffmanSymbol symbols[kSymbolCount];
  // By code length: the left-aligned 16 bits that follow the last code (0 if there is none), and
  // what to add to a code to get its place in `symbols`.
  uint32_t limit[kMaxCodeLength + 1];
  uint32_t offset[kMaxCodeLength + 1];
};

}  // namespace GXJPEG::Impl::inline Decoding
