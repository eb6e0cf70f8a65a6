#pragma once

// Dequantisation and the inverse DCT at every output size.

#include <cstddef>

#include "jpeg/decode/frame.h"

namespace GXJPEG::Impl::inline Decoding {

// In eighths of a level and centred on zero: s stands for s / 8 + 128.
using Sample = int16_t;
constexpr int kMinSample = -128 * 8;
constexpr int kMaxSample = 127 * 8;
// Chroma within half a level of zero counts as zero, so that grey comes out grey.
constexpr int kNeutralChroma = 4;

// A quantisation table in the forms that the transforms multiply by, in row-major order.
struct Quantizer {
  Quantizer() = default;
  explicit Quantizer(const QuantTable& table);

  uint16_t plain[kBlockSize];
  // The quantiser times the fast transform's scale factor, in 16.16 fixed point: high x 65536 +
  // low, both signed. Each row is there twice, for two blocks side by side.
  int16_t low[kBlockSide][2 * kBlockSide];
  int16_t high[kBlockSide][2 * kBlockSide];
};

// Turns a line of blocks into rows of samples. It may write one block more than `count`.
using InverseDct = void (*)(const Block* blocks, size_t count, const Quantizer& quantizer,
                            Sample* samples, size_t stride);

// `side` is what a block becomes: 8, 6, 4, 2 or 1 samples. Only 8 has an alternate form.
InverseDct SelectIDCT(uint32_t side, bool alternate);

}  // namespace GXJPEG::Impl::inline Decoding
