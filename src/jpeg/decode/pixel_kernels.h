#pragma once

// The vector stages between the inverse DCT and the caller's buffer. All work on whole vectors, so
// the rows that are not the caller's have kRowPadding entries to spare.

#include <cstring>

#include "base/lanes.h"
#include "jpeg/decode/idct.h"

namespace GXJPEG::Impl::inline Decoding {

template <class Lanes>
struct PixelKernels {
  using V = typename Lanes::V;
  static constexpr size_t kPixels = Lanes::kBytes;

  static void RepeatTwice(const Sample* in, Sample* out, size_t count) {
    for (size_t x = 0; x < count; x += kPixels / 2) {
      const V samples = Lanes::Load(in + x);
      Lanes::StoreHalves(out + 2 * x, 32, Lanes::InterleaveLow16(samples, samples));
      Lanes::StoreHalves(out + 2 * x + 8, 32, Lanes::InterleaveHigh16(samples, samples));
    }
  }

  // `rounding` is in eighths.
  static void ToLevels(const Sample* in, uint8_t* out, size_t count, int rounding) {
    const V bias = Lanes::Set16(rounding - kMinSample);
    for (size_t x = 0; x < count; x += kPixels) {
      V levels[2];
      for (int half = 0; half < 2; ++half) {
        levels[half] = Lanes::ShiftRight16(Lanes::Add16(LoadHalf(in + x, half), bias), 3);
      }
      Lanes::Store(out + x, Lanes::PackUnsigned16(levels[0], levels[1]));
    }
  }

  // In 64ths of a level. The fractions, of 65536, complete 1.402, -0.71414, -0.34414 and 1.772.
  static void YCbCrToRgb(const Sample* const* in, uint8_t* const* out, size_t count) {
    const Sample *luma = in[0], *blueness = in[1], *redness = in[2];
    uint8_t *red = out[0], *green = out[1], *blue = out[2];
    for (size_t x = 0; x < count; x += kPixels) {
      V r[2], g[2], b[2];
      for (int half = 0; half < 2; ++half) {
        const V y = Lanes::Add16(Lanes::ShiftLeft16(LoadHalf(luma + x, half), 3),
                                 Lanes::Set16(128 * 64 + 32));
        const V cb = ScaleChroma(LoadHalf(blueness + x, half));
        const V cr = ScaleChroma(LoadHalf(redness + x, half));
        r[half] = Lanes::Add16(Lanes::Add16(y, cr), Part(cr, 26345));
        g[half] = Lanes::Add16(Lanes::Subtract16(y, cr),
                               Lanes::Subtract16(Part(cr, 18734), Part(cb, 22554)));
        b[half] = Lanes::Add16(Lanes::Add16(y, cb), Lanes::Subtract16(cb, Part(cb, 14942)));
      }
      Lanes::Store(red + x, Lanes::PackUnsigned16(Descale(r[0]), Descale(r[1])));
      Lanes::Store(green + x, Lanes::PackUnsigned16(Descale(g[0]), Descale(g[1])));
      Lanes::Store(blue + x, Lanes::PackUnsigned16(Descale(b[0]), Descale(b[1])));
    }
  }

  // Writes exactly `count` pixels.
  template <int kChannels>
  static void Interleave(const uint8_t* const* in, uint8_t* out, size_t count) {
    const uint8_t* const rows[4] = {in[0], in[1], in[2], in[kChannels - 1]};
    constexpr size_t kSpill = kChannels == 3 ? 2 : 0;  // Pixels that a group writes beyond itself.
    size_t x = 0;
    for (; x + kPixels + kSpill <= count; x += kPixels) {
      InterleaveGroup<kChannels>(rows, x, out + x * kChannels);
    }
    for (; x < count; x += kPixels) {
      uint8_t group[(kPixels + kSpill) * kChannels];
      InterleaveGroup<kChannels>(rows, x, group);
      std::memcpy(out + x * kChannels, group,
                  (count - x < kPixels ? count - x : kPixels) * kChannels);
    }
  }

 private:
  // The samples that packing puts into the lower or the upper eight bytes of each 16.
  QUOR_LANE_OP V LoadHalf(const Sample* samples, int half) {
    return Lanes::LoadHalves(samples + 8 * half, 32);
  }

  QUOR_LANE_OP V Part(V x, int fraction) {
    return Lanes::MultiplyHigh16(x, Lanes::Set16(fraction));
  }

  // Adding to wrap at the neutral range's lower end turns its test into one comparison.
  QUOR_LANE_OP V ScaleChroma(V chroma) {
    const V isColored =
        Lanes::Greater16(Lanes::Add16(chroma, Lanes::Set16(INT16_MIN + kNeutralChroma)),
                         Lanes::Set16(INT16_MIN + 2 * kNeutralChroma));
    return Lanes::And(Lanes::ShiftLeft16(chroma, 3), isColored);
  }

  // The value has its rounding in it. What lay below one level before that gives 0.
  QUOR_LANE_OP V Descale(V value) {
    return Lanes::And(Lanes::ShiftRight16(value, 6),
                      Lanes::Greater16(value, Lanes::Set16(63 + 32)));
  }

  template <int kChannels>
  QUOR_LANE_OP void InterleaveGroup(const uint8_t* const (&rows)[4], size_t x, uint8_t* out) {
    const V a = Lanes::Load(rows[0] + x), b = Lanes::Load(rows[1] + x);
    const V c = Lanes::Load(rows[2] + x), d = Lanes::Load(rows[3] + x);
    const V ab[2] = {Lanes::InterleaveLow8(a, b), Lanes::InterleaveHigh8(a, b)};
    const V cd[2] = {Lanes::InterleaveLow8(c, d), Lanes::InterleaveHigh8(c, d)};
    const V quads[4] = {Lanes::InterleaveLow16(ab[0], cd[0]), Lanes::InterleaveHigh16(ab[0], cd[0]),
                        Lanes::InterleaveLow16(ab[1], cd[1]),
                        Lanes::InterleaveHigh16(ab[1], cd[1])};
    if constexpr (kChannels == 4) {
      for (int i = 0; i < 4; ++i) Lanes::StoreHalves(out + 16 * i, 64, quads[i]);
    } else {
      StoreTriples(quads, out);
    }
  }

  // Drops every fourth byte. The stores rise, each covering what the one before wrote in excess.
  QUOR_LANE_OP void StoreTriples(const V (&quads)[4], uint8_t* out) {
    if constexpr (std::is_same_v<Lanes, QUOR::Impl::Avx2>) {
      static constexpr uint8_t kKept[16] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};
      V triples[4];
      for (int i = 0; i < 4; ++i) {
        triples[i] = _mm256_shuffle_epi8(quads[i], Lanes::LoadHalves(kKept, 0));
        QUOR::Impl::Sse2::Store(out + 12 * i, _mm256_castsi256_si128(triples[i]));
      }
      for (int i = 0; i < 4; ++i) {
        QUOR::Impl::Sse2::Store(out + 48 + 12 * i, _mm256_extracti128_si256(triples[i], 1));
      }
    } else {
      const V first = _mm_set1_epi64x(0xFFFFFF);
      for (int i = 0; i < 4; ++i) {
        const V pairs = Lanes::Or(Lanes::And(first, quads[i]),
                                  Lanes::AndNot(first, _mm_srli_epi64(quads[i], 8)));
        _mm_storeu_si64(out + 12 * i, pairs);
        _mm_storeu_si64(out + 12 * i + 6, Lanes::InterleaveHigh64(pairs, pairs));
      }
    }
  }
};

}  // namespace GXJPEG::Impl::inline Decoding
