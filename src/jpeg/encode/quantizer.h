#pragma once

// A quantisation table in the form that the kernels multiply by.

#include <cstdint>

#include "jpeg/encode/quantization.h"

namespace GXJPEG::Impl::inline Encoding {

// With p = coefficient x reciprocal, the quantised value is
//
//   ((p >> 16) + (p's low half >= roundUpFrom)) >> shift.
//
// The reciprocal of a small quantiser needs 17 bits, so it is split: high x 65536 + low.
struct Quantizer {
  // In the order of Block::values, with every column twice over to fill the widest vector.
  using Table = int16_t[kBlockSide][2 * kBlockSide];

  alignas(16) Table reciprocalHigh;
  Table reciprocalLow;
  Table roundUpFrom;  // With the top bit flipped, for a signed comparison.
  Table threshold;    // Smaller magnitudes become zero.
  int shift;
  bool clips;
  // Also drops coefficients of exactly minus their threshold that nothing larger follows.
  bool trimsTail;
};

// The occasions for quantising. They round and clip a little differently.
enum class QuantizerUse {
  kImage,
  kSample,      // The MCUs from which the fast transform estimates its Huffman tables.
  kRequantize,  // Blocks that were held back for the tuner.
};

struct Quantizers {
  Quantizer ofComponent[kMaxComponents];
};

Quantizers MakeQuantizers(const Settings& settings, const Quantization& quantization,
                          QuantizerUse use);

// Leaves every coefficient as it is.
extern const Quantizers kIdentityQuantizers;

// The factor by which the transform's output at a row-major position exceeds the true coefficient.
double TransformGain(int position);

}  // namespace GXJPEG::Impl::inline Encoding
