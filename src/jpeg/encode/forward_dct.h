#pragma once

// The scaled DCT of Arai, Agui and Nakajima, in two kinds of arithmetic. Each takes the rows of a
// block in every 128-bit half and leaves its columns there, too large by TransformGain.

#include "base/lanes.h"
#include "jpeg/syntax.h"

namespace GXJPEG::Impl::inline Encoding {

// The standard transform. Its flow graph rounds each output just once, so it can be multiplied out:
// output k is (sum of weights[i] x (x[i] +- x[7 - i]) + rounding) >> 13, with + for even k.
struct DctOutput {
  int weights[4];
  int rounding;
};

constexpr int kDctBits = 13;
constexpr int kDctOne = 1 << kDctBits;
constexpr int kCos4 = 5793;          // cos(4 pi / 16)
constexpr int kCos6 = 3135;          // cos(6 pi / 16)
constexpr int kCos2 = kCos6 + 4433;  // cos(2 pi / 16), by way of sqrt(2) x cos(6 pi / 16)
constexpr int kHalfDown = kDctOne / 2 - 1;
constexpr int kHalfUp = kDctOne / 2;

// clang-format off
constexpr DctOutput kDctOutputs[kBlockSide] = {
    {{kDctOne,          kDctOne,        kDctOne,        kDctOne},         0},
    {{kDctOne + kCos2,  kCos2 + kCos4,  kCos4 + kCos6,  kCos6},           kHalfDown},
    {{kDctOne + kCos4,  kCos4,         -kCos4,         -kDctOne - kCos4}, kHalfDown},
    {{kDctOne + kCos6,  kCos6 - kCos4, -kCos4 - kCos2, -kCos2},           kHalfUp},
    {{kDctOne,         -kDctOne,       -kDctOne,        kDctOne},         0},
    {{kDctOne - kCos6, -kCos6 - kCos4,  kCos2 - kCos4,  kCos2},           kHalfDown},
    {{kDctOne - kCos4, -kCos4,          kCos4,          kCos4 - kDctOne}, kHalfUp},
    {{kDctOne - kCos2,  kCos4 - kCos2,  kCos4 - kCos6, -kCos6},           kHalfDown}};
// clang-format on

template <class L>
struct StandardDct {
  using V = typename L::V;

  // Two lines side by side, ready to be weighed and added in 32 bits.
  struct Pairs {
    V halves[2];
  };

  QUOR_LANE_OP Pairs Pair(V a, V b) {
    return {L::InterleaveLow16(a, b), L::InterleaveHigh16(a, b)};
  }

  QUOR_LANE_OP V Weigh(V pairs, int first, int second) {
    return L::MultiplyAdd16(pairs, L::Set32(second * 65536 + (first & 0xFFFF)));
  }

  // Samples have 12 bits, so here the sums and differences fit 16, and so do the results.
  QUOR_LANE_OP void TransformColumns(V (&x)[kBlockSide]) {
    V sums[4];
    V differences[4];
    for (int i = 0; i < 4; ++i) {
      sums[i] = L::Add16(x[i], x[7 - i]);
      differences[i] = L::Subtract16(x[i], x[7 - i]);
    }
    const V outer = L::Add16(sums[0], sums[3]);
    const V inner = L::Add16(sums[1], sums[2]);
    x[0] = L::Add16(outer, inner);
    x[4] = L::Subtract16(outer, inner);

    const Pairs even = Pair(L::Subtract16(sums[0], sums[3]), L::Subtract16(sums[1], sums[2]));
    const Pairs odd[2] = {Pair(differences[0], differences[1]),
                          Pair(differences[2], differences[3])};
#pragma GCC unroll 8
    for (int k = 0; k < kBlockSide; ++k) {
      if (k % 4 == 0) continue;
      const int* const w = kDctOutputs[k].weights;
      V results[2];
      for (int h = 0; h < 2; ++h) {
        const V sum = k % 2 == 0 ? Weigh(even.halves[h], w[0], w[1])
                                 : L::Add32(Weigh(odd[0].halves[h], w[0], w[1]),
                                            Weigh(odd[1].halves[h], w[2], w[3]));
        results[h] = L::ShiftRight32(L::Add32(sum, L::Set32(kDctOutputs[k].rounding)), kDctBits);
      }
      x[k] = L::PackSigned32(results[0], results[1]);
    }
  }

  // Inputs reach 20500 now, so even their sums are formed in 32 bits; the weighed total stays below
  // 1.7e9. Dropping the samples' four fraction bits, (X + 7) >> 4, joins the same shift.
  QUOR_LANE_OP void TransformRows(V (&x)[kBlockSide]) {
    Pairs mirrored[4];
    for (int i = 0; i < 4; ++i) mirrored[i] = Pair(x[i], x[7 - i]);
#pragma GCC unroll 8
    for (int k = 0; k < kBlockSide; ++k) {
      V results[2];
      for (int h = 0; h < 2; ++h) {
        V sum = L::Set32(kDctOutputs[k].rounding + 7 * kDctOne);
        for (int i = 0; i < 4; ++i) {
          const int w = kDctOutputs[k].weights[i];
          sum = L::Add32(sum, Weigh(mirrored[i].halves[h], w, k % 2 == 0 ? w : -w));
        }
        results[h] = L::ShiftRight32(sum, kDctBits + 4);
      }
      x[k] = L::PackSigned32(results[0], results[1]);
    }
  }

  QUOR_LANE_OP void Transform(V (&x)[kBlockSide]) {
    TransformColumns(x);
    QUOR::Impl::Transpose8x8<L>(x);
    TransformRows(x);
  }
};

// The alternate transform stays in 16 bits, and keeps one bit more than the standard one.
template <class L>
struct AlternateDct {
  using V = typename L::V;

  // x times a fraction of 65536, rounded.
  QUOR_LANE_OP V Scale(V x, int fraction) {
    const V factor = L::Set16(fraction);
    return L::Add16(L::MultiplyHigh16(x, factor),
                    L::ShiftRightUnsigned16(L::MultiplyLow16(x, factor), 15));
  }
  QUOR_LANE_OP V TimesCos4(V x) { return L::Subtract16(x, Scale(x, 19195)); }  // 1 - 0.70711

  QUOR_LANE_OP V Unchanged(V x) { return x; }
  QUOR_LANE_OP V Halve(V x) { return L::ShiftRight16(x, 1); }
  QUOR_LANE_OP V Quarter(V x) { return L::ShiftRight16(L::Add16(x, L::Set16(2)), 2); }

  // Before is applied to what enters the multiplications, After to what leaves them.
  template <V (*Before)(V), V (*After)(V)>
  QUOR_LANE_OP void TransformLines(V (&x)[kBlockSide]) {
    V s[4];
    V d[4];
    for (int i = 0; i < 4; ++i) {
      s[i] = Before(L::Add16(x[i], x[7 - i]));
      d[i] = L::Subtract16(x[i], x[7 - i]);
    }

    const V e0 = L::Add16(s[0], s[3]);
    const V e1 = L::Add16(s[1], s[2]);
    const V e3 = L::Subtract16(s[0], s[3]);
    const V z1 = TimesCos4(L::Add16(L::Subtract16(s[1], s[2]), e3));
    x[0] = After(L::Add16(e0, e1));
    x[4] = After(L::Subtract16(e0, e1));
    x[2] = After(L::Add16(e3, z1));
    x[6] = After(L::Subtract16(e3, z1));

    const V o0 = Before(L::Add16(d[3], d[2]));
    const V o1 = Before(L::Add16(d[2], d[1]));
    const V o2 = Before(L::Add16(d[1], d[0]));
    const V z5 = Scale(L::Subtract16(o0, o2), 25080);                       // 0.38268
    const V z2 = After(L::Add16(L::Subtract16(o0, Scale(o0, 30068)), z5));  // 1 - 0.54120
    const V z4 = After(L::Add16(L::Add16(o2, Scale(o2, 20091)), z5));       // 1.30656 - 1
    const V z3 = After(TimesCos4(o1));
    const V ends = After(Before(d[0]));
    const V plus = L::Add16(ends, z3);
    const V minus = L::Subtract16(ends, z3);
    x[1] = L::Add16(plus, z4);
    x[7] = L::Subtract16(plus, z4);
    x[5] = L::Add16(minus, z2);
    x[3] = L::Subtract16(minus, z2);
  }

  QUOR_LANE_OP void Transform(V (&x)[kBlockSide]) {
    TransformLines<Unchanged, Quarter>(x);
    QUOR::Impl::Transpose8x8<L>(x);
    TransformLines<Halve, Unchanged>(x);
  }
};

}  // namespace GXJPEG::Impl::inline Encoding
