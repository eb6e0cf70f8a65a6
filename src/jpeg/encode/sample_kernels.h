#pragma once

// From the caller's bytes to the transform's input: 16 x (sample - 128), in 16-bit lanes.

#include <cstddef>
#include <cstdint>

#include "base/lanes.h"
#include "jpeg/encode/kernels.h"

namespace GXJPEG::Impl::inline Encoding {

// Each product of a channel v and a weight is rounded by itself. A Product gets that integer from
// one 16-bit multiplication, as ((8 v + bias) x factor >> 16) - excess. The numbers were found by
// search, and are proved below for every v.
struct Product {
  int bias;
  int factor;
  int excess;

  consteval bool Rounds(int tenThousandths) const {
    for (int v = 0; v < 256; ++v) {
      const int exact = (v * tenThousandths + 5000) / 10000;
      if (((8 * v + bias) * factor >> 16) - excess != exact) return false;
    }
    return true;
  }
};

// Sixteen times the JFIF weights:
//   Y  =  4.784  R + 9.392  G + 1.824  B - 2048
//   Cb = -2.6992 R - 5.3008 G + 8      B
//   Cr =  8      R - 6.6992 G - 1.3008 B
// The four odd weights of Cb and Cr differ from 2.6992 or its negative by a whole number, and no
// product falls on a half, so one Product serves them all.
constexpr Product kYFromR = {255, 39191, 152};
constexpr Product kYFromGBeyondEight = {296, 11403, 51};
constexpr Product kYFromB = {68, 14942, 15};
constexpr Product kChroma = {203, 22112, 68};
static_assert(kYFromR.Rounds(47840) && kYFromGBeyondEight.Rounds(13920) && kYFromB.Rounds(18240) &&
              kChroma.Rounds(26992));

template <class L>
struct SampleKernels {
  using V = typename L::V;
  static constexpr int kLevelShift = 128 * 16;

  // Every Stride-th byte of the next Stride vectors.
  template <size_t Stride>
  QUOR_LANE_OP V Pick(const uint8_t* from) {
    if constexpr (Stride == 1) {
      return L::Load(from);
    } else if constexpr (Stride == 3) {
      return L::LoadEveryThirdByte(from);
    } else {
      V words[4];
      for (int i = 0; i < 4; ++i) {
        words[i] = L::And(L::LoadHalves(from + 16 * i, 16 * Stride), L::Set32(0xFF));
      }
      return L::PackUnsigned16(L::PackSigned32(words[0], words[1]),
                               L::PackSigned32(words[2], words[3]));
    }
  }

  // A vector's load runs on to the sample after its last, so that one must exist.
  template <size_t Stride>
  QUOR_LANE_OP size_t GatherVectors(const uint8_t* from, size_t count, size_t available,
                                    uint8_t* to) {
    size_t x = 0;
    for (; x < count && x + L::kBytes < available; x += L::kBytes) {
      L::Store(to + x, Pick<Stride>(from + x * Stride));
    }
    return x;
  }

  static void Gather(const uint8_t* from, size_t stride, size_t count, size_t available,
                     uint8_t* to) {
    size_t x = 0;
    if (stride == 1) x = GatherVectors<1>(from, count, available, to);
    if (stride == 3) x = GatherVectors<3>(from, count, available, to);
    if (stride == 4) x = GatherVectors<4>(from, count, available, to);
    for (; x < count; ++x) to[x] = from[x * stride];
  }

  QUOR_LANE_OP V SumNeighbours(const uint8_t* from) {
    const V bytes = L::LoadHalves(from, 32);
    return L::Add16(L::And(bytes, L::Set16(0xFF)), L::ShiftRightUnsigned16(bytes, 8));
  }

  static void Average(const uint8_t* upper, const uint8_t* lower, size_t count, int bias,
                      uint8_t* to) {
    for (size_t x = 0; x < count; x += L::kBytes) {
      V means[2];
      for (size_t i = 0; i < 2; ++i) {
        const size_t at = 2 * x + 16 * i;
        const V sum = L::Add16(SumNeighbours(upper + at), SumNeighbours(lower + at));
        means[i] = L::ShiftRight16(L::Add16(sum, L::Set16(bias)), 2);
      }
      L::Store(to + x, L::PackUnsigned16(means[0], means[1]));
    }
  }

  // The product, with its excess still in it.
  QUOR_LANE_OP V Multiply(V eightfold, Product product) {
    return L::MultiplyHighUnsigned16(L::Add16(eightfold, L::Set16(product.bias)),
                                     L::Set16(product.factor));
  }

  // These take eight times each channel.
  QUOR_LANE_OP V Y(V r, V g, V b) {
    constexpr int kOffset =
        kLevelShift + kYFromR.excess + kYFromGBeyondEight.excess + kYFromB.excess;
    return L::Add16(L::Add16(Multiply(r, kYFromR), Multiply(b, kYFromB)),
                    L::Add16(Multiply(g, kYFromGBeyondEight), L::Subtract16(g, L::Set16(kOffset))));
  }
  QUOR_LANE_OP V Cb(V r, V g, V b) {
    return L::Add16(L::Subtract16(b, g), L::Subtract16(Multiply(g, kChroma), Multiply(r, kChroma)));
  }
  QUOR_LANE_OP V Cr(V r, V g, V b) {
    return L::Add16(L::Subtract16(r, L::ShiftRight16(L::Add16(g, b), 1)),
                    L::Subtract16(Multiply(b, kChroma), Multiply(g, kChroma)));
  }

  QUOR_LANE_OP V LoadEightfold(const uint8_t* from, V inversion) {
    return L::ShiftLeft16(L::Xor(L::LoadWidened8(from), inversion), 3);
  }

  template <V (*Convert)(V, V, V)>
  QUOR_LANE_OP void LoadColor(const SampleRows& source, size_t x, V inversion,
                              V (&rows)[kBlockSide]) {
    for (size_t y = 0; y < kBlockSide; ++y) {
      const size_t at = y * kTileStride + x;
      rows[y] = Convert(LoadEightfold(source.channels[0] + at, inversion),
                        LoadEightfold(source.channels[1] + at, inversion),
                        LoadEightfold(source.channels[2] + at, inversion));
    }
  }

  // The block that starts at column x, and the next one too if a vector holds two.
  QUOR_LANE_OP void LoadBlocks(const SampleRows& source, size_t x, V (&rows)[kBlockSide]) {
    const V inversion = L::Set16(source.inverted ? 0xFF : 0);
    if (source.rule == SampleRule::kY) return LoadColor<Y>(source, x, inversion, rows);
    if (source.rule == SampleRule::kCb) return LoadColor<Cb>(source, x, inversion, rows);
    if (source.rule == SampleRule::kCr) return LoadColor<Cr>(source, x, inversion, rows);
    for (size_t y = 0; y < kBlockSide; ++y) {
      const V eightfold = LoadEightfold(source.channels[0] + y * kTileStride + x, inversion);
      rows[y] = L::Subtract16(L::Add16(eightfold, eightfold), L::Set16(kLevelShift));
    }
  }
};

}  // namespace GXJPEG::Impl::inline Encoding
