/*
 * Loads the rows of one or more blocks into vectors, dequantises and transforms them, and stores
 * clamped 16-bit samples. Transform picks the path for each group of blocks: SpreadDc if no AC
 * coefficient is set, otherwise columns first or rows first, as kAlternate says. Columns first
 * keeps 32 bits through both passes, while rows first drops to 16 bits between them, so the two
 * can round differently. Lanes supplies the vector operations.
 */
#pragma once

// The full-size inverse DCT after Arai, Agui and Nakajima, one block in each 128-bit half of a
// vector.

#include "base/lanes.h"
#include "jpeg/decode/idct.h"

namespace GXJPEG::Impl::inline Decoding {

template <class Lanes>
struct IdctKernels {
  using V = typename Lanes::V;

  template <bool kAlternate>
  static void Transform(const Block* blocks, size_t count, const Quantizer& quantizer,
                        Sample* samples, size_t stride) {
    constexpr size_t kBlocksAtOnce = Lanes::kBytes / 16;
    for (size_t i = 0; i < count; i += kBlocksAtOnce) {
      // With two blocks at once and a count of 3, the last round loads block 2 into both halves
      // rather than read past the input. The store still writes both, so the samples need room for
      // a fourth block.
      const ptrdiff_t toSecond = i + 1 < count ? sizeof(Block) : 0;
      V rows[kBlockSide];
      for (int y = 0; y < kBlockSide; ++y) {
        rows[y] = Lanes::LoadHalves(blocks[i].values + y * kBlockSide, toSecond);
      }
      // Holds only if every block in the vector lacks AC coefficients; a single one sends the
      // whole group through the full transform.
      if (HasOnlyDc(rows)) {
        SpreadDc(rows, quantizer);
      } else if constexpr (kAlternate) {
        TransformRowsFirst(rows, quantizer);
      } else {
        TransformColumnsFirst(rows, quantizer);
      }
      for (int y = 0; y < kBlockSide; ++y) {
        Lanes::Store(samples + y * stride + i * kBlockSide, rows[y]);
      }
    }
  }

 private:
  // 16.16 arithmetic. The constants are sums of shifts: 1.414214, 1.847759, -2.613126, 1.082392.
  struct Wide {
    QUOR_LANE_OP V Add(V a, V b) { return Lanes::Add32(a, b); }
    QUOR_LANE_OP V Sub(V a, V b) { return Lanes::Subtract32(a, b); }
    QUOR_LANE_OP V Shift(V a, int bits) { return Lanes::ShiftRight32(a, bits); }

    QUOR_LANE_OP V M1(V x) {
      const V a = Add(x, Shift(x, 2));
      // 1.25 + 0.125 + 1.25 / 32 = 1.4140625.
      return Add(Add(a, Shift(x, 3)), Shift(a, 5));
    }
    QUOR_LANE_OP V M2(V x) {
      const V u = Sub(Shift(x, 5), Shift(x, 8));
      return Add(Sub(Sub(Add(x, x), Shift(x, 3)), u), Shift(u, 8));
    }
    QUOR_LANE_OP V M3(V x) {
      const V v = Add(Shift(x, 8), Shift(x, 1));
      return Sub(Add(Shift(v, 5), Shift(x, 15)), Add(Add(Add(x, x), Shift(x, 3)), v));
    }
    QUOR_LANE_OP V M4(V x) {
      const V e = Add(x, Shift(x, 4));
      return Add(Add(e, Shift(e, 8)), Add(Shift(x, 13), Shift(x, 6)));
    }
  };

  // The same constants on whole samples: an integer part, and a fraction of 65536.
  struct Narrow {
    QUOR_LANE_OP V Add(V a, V b) { return Lanes::Add16(a, b); }
    QUOR_LANE_OP V Sub(V a, V b) { return Lanes::Subtract16(a, b); }
    QUOR_LANE_OP V Part(V x, int fraction) {
      // Keeps the upper 16 bits of the product: for x = 100 and 27146 that is 41, so M1 gives 141.
      // The fraction must fit a signed 16-bit lane, which is why M2 takes 2 - 0.152 rather than 1
      // + 0.848.
      return Lanes::MultiplyHigh16(x, Lanes::Set16(fraction));
    }

    QUOR_LANE_OP V M1(V x) { return Add(x, Part(x, 27146)); }
    QUOR_LANE_OP V M2(V x) { return Add(Add(x, x), Part(x, -9977)); }
    QUOR_LANE_OP V M3(V x) { return Sub(Part(x, 25354), Add(Add(x, x), x)); }
    QUOR_LANE_OP V M4(V x) { return Add(x, Part(x, 5400)); }
  };

  // Eight frequencies to eight positions, in every lane.
  template <class A>
  QUOR_LANE_OP void Butterfly(V (&d)[kBlockSide]) {
    const V t10 = A::Add(d[0], d[4]);
    const V t11 = A::Sub(d[0], d[4]);
    const V t13 = A::Add(d[2], d[6]);
    const V t12 = A::Sub(A::M1(A::Sub(d[2], d[6])), t13);
    const V even[4] = {A::Add(t10, t13), A::Add(t11, t12), A::Sub(t11, t12), A::Sub(t10, t13)};

    const V z10 = A::Sub(d[5], d[3]);
    const V z13 = A::Add(d[5], d[3]);
    const V z11 = A::Add(d[1], d[7]);
    const V z12 = A::Sub(d[1], d[7]);
    const V z5 = A::M2(A::Add(z12, z10));
    const V t7 = A::Add(z11, z13);
    const V t6 = A::Add(A::Sub(A::M3(z10), t7), z5);
    const V t5 = A::Sub(A::M1(A::Sub(z11, z13)), t6);
    const V odd[4] = {t7, t6, t5, A::Sub(A::Sub(z5, A::M4(z12)), t5)};

    for (int i = 0; i < 4; ++i) {
      // Positions i and 7 - i share the even part and differ in the sign of the odd part. All
      // inputs have been read by now, so d can be overwritten.
      d[i] = A::Add(even[i], odd[i]);
      d[7 - i] = A::Sub(even[i], odd[i]);
    }
  }

  // A block of 32-bit values: lanes 0 to 3 of each of its rows, and lanes 4 to 7.
  struct WideBlock {
    V left[kBlockSide];
    V right[kBlockSide];
  };

  QUOR_LANE_OP WideBlock Dequantize(const V (&rows)[kBlockSide], const Quantizer& quantizer) {
    WideBlock block;
    for (int y = 0; y < kBlockSide; ++y) {
      const V factor = Lanes::Load(quantizer.low[y]);
      const V low = Lanes::MultiplyLow16(rows[y], factor);
      // Builds a 32-bit product from 16-bit multiplications. A factor of 1.5 is stored as high 2
      // and low -32768; for a coefficient of 3 the upper half becomes -2 + 6 = 4 and the lower
      // half 0x8000, which is 4.5.
      const V high = Lanes::Add16(Lanes::MultiplyHigh16(rows[y], factor),
                                  Lanes::MultiplyLow16(rows[y], Lanes::Load(quantizer.high[y])));
      block.left[y] = Lanes::InterleaveLow16(low, high);
      block.right[y] = Lanes::InterleaveHigh16(low, high);
    }
    return block;
  }

  QUOR_LANE_OP void Transpose4x4(const V* in, V* out) {
    const V low01 = Lanes::InterleaveLow32(in[0], in[1]);
    const V low23 = Lanes::InterleaveLow32(in[2], in[3]);
    const V high01 = Lanes::InterleaveHigh32(in[0], in[1]);
    const V high23 = Lanes::InterleaveHigh32(in[2], in[3]);
    out[0] = Lanes::InterleaveLow64(low01, low23);
    out[1] = Lanes::InterleaveHigh64(low01, low23);
    out[2] = Lanes::InterleaveLow64(high01, high23);
    out[3] = Lanes::InterleaveHigh64(high01, high23);
  }

  // Transforms each row, and keeps the integer part of the result plus `rounding`.
  QUOR_LANE_OP void TransformRows(const WideBlock& block, int32_t rounding, V (&rows)[kBlockSide]) {
    V columns[2][kBlockSide];  // Of the upper four rows, and of the lower.
    for (int half = 0; half < 2; ++half) {
      // Butterfly works down the vectors, so each row's frequencies must first be spread over
      // eight of them, with one row per lane.
      Transpose4x4(block.left + 4 * half, columns[half]);
      Transpose4x4(block.right + 4 * half, columns[half] + 4);
      // Frequency 0 enters each of the eight outputs with weight 1, so this single addition rounds
      // them all.
      columns[half][0] = Lanes::Add32(columns[half][0], Lanes::Set32(rounding));
      Butterfly<Wide>(columns[half]);
    }
    for (int x = 0; x < kBlockSide; ++x) {
      rows[x] = Lanes::PackSigned32(Wide::Shift(columns[0][x], 16), Wide::Shift(columns[1][x], 16));
    }
    // Before this, each vector holds one position of all eight rows; afterwards it holds one row.
    QUOR::Impl::Transpose8x8<Lanes>(rows);
  }

  QUOR_LANE_OP V Clamp(V samples) {
    return Lanes::Min16(Lanes::Max16(samples, Lanes::Set16(kMinSample)), Lanes::Set16(kMaxSample));
  }

  QUOR_LANE_OP void TransformColumnsFirst(V (&rows)[kBlockSide], const Quantizer& quantizer) {
    WideBlock block = Dequantize(rows, quantizer);
    Butterfly<Wide>(block.left);
    Butterfly<Wide>(block.right);
    // 32767 is just under half, so exact halves go down: 2.5 becomes 2, and anything above it 3.
    TransformRows(block, 32767, rows);
    for (V& row : rows) row = Clamp(row);
  }

  QUOR_LANE_OP void TransformRowsFirst(V (&rows)[kBlockSide], const Quantizer& quantizer) {
    TransformRows(Dequantize(rows, quantizer), 0, rows);
    // The rows are already upright for the column pass, so no second transpose is needed.
    Butterfly<Narrow>(rows);
    for (V& row : rows) row = Clamp(row);
  }

  QUOR_LANE_OP bool HasOnlyDc(const V (&rows)[kBlockSide]) {
    // Masks out the DC lane of row 0, so that only AC coefficients can make the result nonzero.
    static constexpr int16_t kAcLanes[kBlockSide] = {0, -1, -1, -1, -1, -1, -1, -1};
    V ac = Lanes::And(rows[0], Lanes::LoadHalves(kAcLanes, 0));
    for (int y = 1; y < kBlockSide; ++y) ac = Lanes::Or(ac, rows[y]);
    return Lanes::SignMask8(Lanes::Equal8(ac, Lanes::Zero())) == (1ULL << Lanes::kBytes) - 1;
  }

  // What either transform makes of such a block, since the DC's scale factor is 1.
  QUOR_LANE_OP void SpreadDc(V (&rows)[kBlockSide], const Quantizer& quantizer) {
    // The high part alone is the whole DC quantiser, as its low part is 0. A DC of 20 with a
    // quantiser of 4 makes every sample 80, which is level 138.
    V dc = Clamp(Lanes::MultiplyLow16(rows[0], Lanes::Load(quantizer.high[0])));
    // The three interleaving steps copy lane 0 over its own 128-bit half, so neighbouring blocks
    // keep separate DC values.
    dc = Lanes::InterleaveLow16(dc, dc);
    dc = Lanes::InterleaveLow32(dc, dc);
    for (V& row : rows) row = Lanes::InterleaveLow64(dc, dc);
  }
};

}  // namespace GXJPEG::Impl::inline Decoding
