/*
 * Loads samples, transforms them and quantises the result, one or two blocks at a time by the
 * width of the vectors. ForwardDCTQuantize drives the loop, Quantize stores the values, and
 * FalseLanes turns comparisons over the eight columns into one zigzag mask per block. Trimming
 * changes the mask alone: the dropped values stay in the block, where the coders pass over them.
 */
#pragma once

// From samples to quantised blocks.

#include "jpeg/encode/forward_dct.h"
#include "jpeg/encode/kernels.h"
#include "jpeg/encode/sample_kernels.h"

namespace GXJPEG::Impl::inline Encoding {

template <class L>
struct BlockKernels {
  using V = typename L::V;
  // Must be 1 or 2: the 32 comparison bits and secondOffset reach no further than a second block.
  static constexpr size_t kBlocksAtOnce = L::kBytes / 16;

  // The zigzag mask, for each block, of the lanes that a comparison left false.
  struct FalseLanes {
    [[gnu::always_inline]] explicit FalseLanes(const V (&comparisons)[kBlockSide]) {
      for (size_t b = 0; b < kBlocksAtOnce; ++b) masks[b] = ~uint64_t{0};
      for (int column = 0; column < kBlockSide; column += 2) {
        const uint32_t bits =
            L::SignMask8(L::PackSigned16(comparisons[column], comparisons[column + 1]));
        for (size_t b = 0; b < kBlocksAtOnce; ++b) {
          // No coefficient lies in two columns, so each XOR clears only bits that are still set.
          masks[b] ^= kZigzagTables.masks[column][bits >> 16 * b & 0xFF] ^
                      kZigzagTables.masks[column + 1][bits >> (16 * b + 8) & 0xFF];
        }
      }
    }

    uint64_t masks[kBlocksAtOnce];
  };

  QUOR_LANE_OP V Magnitude(V x) { return L::Max16(x, L::Subtract16(L::Zero(), x)); }

  QUOR_LANE_OP V Divide(V x, const Quantizer& quantizer, int column) {
    const V factor = L::Load(quantizer.reciprocalLow[column]);
    const V high = L::Add16(L::MultiplyHigh16(x, factor),
                            L::MultiplyLow16(x, L::Load(quantizer.reciprocalHigh[column])));
    // Flipping the top bit lets a signed comparison order the low halves as unsigned numbers.
    const V low = L::Xor(L::MultiplyLow16(x, factor), L::Set16(0x8000));
    const V roundsDown = L::Greater16(L::Load(quantizer.roundUpFrom[column]), low);
    // roundsDown is -1 or 0, so a high half of 5 stays 5 below the limit and becomes 6 from the
    // limit on.
    return L::ShiftRight16(L::Add16(L::Add16(high, L::Set16(1)), roundsDown), quantizer.shift);
  }

  // Ends each block at its last coefficient that is at least its threshold or below minus it, but
  // never before the seventh.
  QUOR_LANE_OP void TrimTails(const V (&raw)[kBlockSide], const Quantizer& quantizer,
                              FalseLanes& nonZero) {
    constexpr uint64_t kAlwaysKept = uint64_t{1} << 6;
    V small[kBlockSide];
    for (int i = 0; i < kBlockSide; ++i) {
      // A negative value folds to one less than its magnitude: with a threshold of 10, -10 gives 9
      // and is small, while 10 and -11 are not.
      const V folded = L::Xor(raw[i], L::ShiftRight16(raw[i], 15));
      small[i] = L::Greater16(L::Load(quantizer.threshold[i]), folded);
    }
    const FalseLanes significant(small);
    for (size_t b = 0; b < kBlocksAtOnce; ++b) {
      // The kept bit also rules out an empty mask, for which __builtin_clzll is undefined. If bit
      // 20 is the last significant one, the 43 leading zeros leave bits 0 to 20.
      nonZero.masks[b] &= ~uint64_t{0} >> __builtin_clzll(significant.masks[b] | kAlwaysKept);
    }
  }

  QUOR_LANE_OP void Quantize(const V (&raw)[kBlockSide], const Quantizer& quantizer, Block* first,
                             size_t secondOffset) {
    const bool clips = quantizer.clips;
    V zeros[kBlockSide];
    for (int i = 0; i < kBlockSide; ++i) {
      V value = Divide(raw[i], quantizer, i);
      if (clips) {
        value = L::AndNot(L::Greater16(L::Load(quantizer.threshold[i]), Magnitude(raw[i])), value);
      }
      L::StoreHalves(first->values + i * kBlockSide, secondOffset * sizeof(Block), value);
      zeros[i] = L::Equal16(value, L::Zero());
    }
    FalseLanes nonZero(zeros);
    if (quantizer.trimsTail) TrimTails(raw, quantizer, nonZero);
    for (size_t b = 0; b < kBlocksAtOnce; ++b) first[b * secondOffset].nonZero = nonZero.masks[b];
  }

  template <class Dct>
  static void ForwardDCTQuantize(const SampleRows& source, const Quantizer& quantizer,
                                 const BlockRow& to) {
    // With two blocks at once, an odd count also writes the block after the last, so the output
    // needs room for it.
    for (size_t i = 0; i < to.count; i += kBlocksAtOnce) {
      V lines[kBlockSide];
      SampleKernels<L>::LoadBlocks(source, i * kBlockSide, lines);
      Dct::Transform(lines);
      Block* const block = to.first + i / 2 * to.pairStride + i % 2 * to.secondOffset;
      Quantize(lines, quantizer, block, to.secondOffset);
    }
  }
};

}  // namespace GXJPEG::Impl::inline Encoding
