#include "jpeg/decode/idct.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/rounding.h"
#include "jpeg/decode/kernels.h"

namespace GXJPEG::Impl::inline Decoding {

using QUOR::Impl::AddHalfAndTruncate;

namespace {

// The fast transform leaves frequency (u, v) scaled by a(u) a(v), where a(0) is 1 and a(k) is
// sqrt(2) cos(k pi / 16).
std::array<float, kBlockSize> ComputeAanScaleFactors() {
  const auto factor = [](int k) {
    return k == 0 ? 1.0 : std::cos(k * std::numbers::pi / 16) * std::numbers::sqrt2;
  };
  std::array<float, kBlockSize> factors;
  for (int n = 0; n < kBlockSize; ++n) {
    factors[n] = static_cast<float>(factor(n / kBlockSide) * factor(n % kBlockSide));
  }
  return factors;
}

// A reduced transform takes the lowest N x N frequencies through the same matrix twice. Only the
// first half of its outputs is listed: the second mirrors it, with the odd frequencies negated.
template <int N>
struct Reduction;

template <>
struct Reduction<2> {
  static constexpr int kFractionBits = 15;
  static constexpr int32_t kWeights[1][2] = {{32768, 29692}};
};

template <>
struct Reduction<4> {
  static constexpr int kFractionBits = 14;
  static constexpr int32_t kWeights[2][4] = {{16384, 20995, 15137, 7373},
                                             {16384, 8697, -15137, -17799}};
};

template <>
struct Reduction<6> {
  static constexpr int kFractionBits = 13;
  static constexpr int32_t kWeights[3][6] = {{8192, 8192 + 2998, 10033, 8192, 5793, 2998},
                                             {8192, 8192, 0, -8192, -2 * 5793, -8192},
                                             {8192, 2998, -10033, -8192, 5793, 8192 + 2998}};
};

// Transforms the columns of `in` into the rows of `out`. Sums wrap at 32 bits.
template <int N, int kShift>
void ReduceColumns(const int32_t (&in)[N][N], int32_t (&out)[N][N]) {
  for (int column = 0; column < N; ++column) {
    for (int i = 0; i < N / 2; ++i) {
      uint32_t sums[2] = {1U << (kShift - 1), 0};  // Of the even and the odd frequencies.
      for (int k = 0; k < N; ++k) {
        sums[k % 2] += static_cast<uint32_t>(in[k][column]) * Reduction<N>::kWeights[i][k];
      }
      out[column][i] = static_cast<int32_t>(sums[0] + sums[1]) >> kShift;
      out[column][N - 1 - i] = static_cast<int32_t>(sums[0] - sums[1]) >> kShift;
    }
  }
}

// Only the low ten bits of the level count. The sample is the lowest that rounds to the level.
Sample ToSample(int32_t level) {
  const int32_t wrapped = ((level + 512) & 1023) - 512;
  return static_cast<Sample>(8 * std::clamp(wrapped, -128, 127) - 3);
}

template <int N>
void ReducedIdct(const Block* blocks, size_t count, const Quantizer& quantizer, Sample* samples,
                 size_t stride) {
  // Two bits of fraction are kept between the passes, and the transform has a gain of 8.
  constexpr int kBits = Reduction<N>::kFractionBits;
  for (const Block& block : std::span(blocks, count)) {
    int32_t values[N][N];
    int32_t halfway[N][N];
    for (int y = 0; y < N; ++y) {
      for (int x = 0; x < N; ++x) {
        const int n = y * kBlockSide + x;
        values[y][x] = static_cast<int16_t>(block.values[n] * quantizer.plain[n]);
      }
    }
    ReduceColumns<N, kBits - 2>(values, halfway);
    ReduceColumns<N, kBits + 2 + 3>(halfway, values);
    for (int y = 0; y < N; ++y) {
      for (int x = 0; x < N; ++x) samples[y * stride + x] = ToSample(values[y][x]);
    }
    samples += N;
  }
}

void DcOnlyIdct(const Block* blocks, size_t count, const Quantizer& quantizer, Sample* samples,
                size_t /*stride*/) {
  for (size_t i = 0; i < count; ++i) {
    const auto value = static_cast<Sample>(blocks[i].values[0] * quantizer.plain[0]);
    samples[i] = std::clamp<Sample>(value, kMinSample, kMaxSample);
  }
}

}  // namespace

Quantizer::Quantizer(const QuantTable& table) {
  static const std::array<float, kBlockSize> kAanScale = ComputeAanScaleFactors();
  for (int k = 0; k < kBlockSize; ++k) {
    const int n = kZigzag[k];
    plain[n] = table[k];
    const auto fixed = AddHalfAndTruncate<int64_t>(table[k] * double{kAanScale[n]} * 65536);
    for (const int x : {n % kBlockSide, n % kBlockSide + kBlockSide}) {
      low[n / kBlockSide][x] = static_cast<int16_t>(fixed);
      high[n / kBlockSide][x] = static_cast<int16_t>((fixed + 0x8000) >> 16);
    }
  }
}

InverseDct SelectIDCT(uint32_t side, bool alternate) {
  switch (side) {
    case 1:
      return DcOnlyIdct;
    case 2:
      return ReducedIdct<2>;
    case 4:
      return ReducedIdct<4>;
    case 6:
      return ReducedIdct<6>;
    default:
      return alternate ? SelectKernels().alternateIdct : SelectKernels().idct;
  }
}

}  // namespace GXJPEG::Impl::inline Decoding
