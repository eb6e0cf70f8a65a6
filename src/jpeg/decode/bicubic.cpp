/*
 * Computes fixed-point weights for each output position and applies them down columns or along a
 * row. BicubicWeights is built once per direction, and its windows then drive the sums. Columns
 * are accumulated by AddColumns, possibly over several calls, and turned into samples by
 * FinishColumns, while ResampleRow does both steps at once. Both paths round through ToLevel.
 */
#include "jpeg/decode/bicubic.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "base/rounding.h"

namespace GXJPEG::Impl::inline Decoding {

using QUOR::Impl::AddHalfAndTruncate;

namespace {

constexpr int kWeightBits = 14;
constexpr int32_t kUnitWeight = 1 << kWeightBits;

// Keys' kernel with a = -0.75.
double CubicConvolutionKernel(double x) {
  const double t = std::abs(x);
  if (t >= 2) return 0;
  if (t >= 1) return -0.75 * t * t * t + 3.75 * t * t - 6 * t + 3;
  return 1.25 * t * t * t - 2.25 * t * t + 1;
}

ResampleWeight ComputeBicubicWeights(double centre, double ratio, uint32_t sourceLength,
                                     int16_t* coefficients) {
  // The bound of -0.5 rounds to sample 0, so windows are cut off at the edges. Reducing 8 samples
  // to 4 with ratio 2, output 0 has its centre at 1 and takes samples 0 to 4.
  const auto first = AddHalfAndTruncate<uint32_t>(std::max(centre - 2 * ratio, -0.5));
  const uint32_t end = std::min(AddHalfAndTruncate<uint32_t>(centre + 2 * ratio), sourceLength);
  const auto kernelAt = [&](uint32_t i) {
    return CubicConvolutionKernel((i + 0.5 - centre) * (1 / ratio));
  };
  double sum = 0;
  for (uint32_t i = first; i < end; ++i) sum += kernelAt(i);
  // Dividing by the sum makes up for the taps cut off at an edge, so flat areas keep their level
  // up to rounding.
  const double norm = sum == 0 ? kUnitWeight : 1 / sum * kUnitWeight;
  for (uint32_t i = first; i < end; ++i) {
    coefficients[i - first] = AddHalfAndTruncate<int16_t>(kernelAt(i) * norm);
  }
  return {coefficients, first, end - first};
}

uint8_t ToLevel(int32_t sum) {
  // The kernel has negative lobes, so a sum can fall outside 0 to 255 and must be clamped.
  return static_cast<uint8_t>(std::clamp((sum + kUnitWeight / 2) >> kWeightBits, 0, 255));
}

}  // namespace

BicubicWeights::BicubicWeights(uint32_t sourceLength, uint32_t targetLength, double ratio)
    : weights_(targetLength) {
  if (sourceLength == targetLength) {
    // Static because the weights keep a pointer to it after the constructor returns.
    static constexpr int16_t kCopy = kUnitWeight;
    for (uint32_t j = 0; j < targetLength; ++j) weights_[j] = {&kCopy, j, 1};
    return;
  }
  // A window spans 4 * ratio samples, and rounding its ends can add one more.
  const size_t maxTaps = static_cast<size_t>(4 * ratio) + 2;
  coefficients_ = Array<int16_t>(targetLength * maxTaps);
  for (uint32_t j = 0; j < targetLength; ++j) {
    const double centre = (j + 0.5) / targetLength * sourceLength;
    weights_[j] = ComputeBicubicWeights(centre, ratio, sourceLength, &coefficients_[j * maxTaps]);
  }
}

void AddColumns(const uint8_t* first, size_t stride, const int16_t* coefficients, uint32_t count,
                int32_t* sums, size_t width) {
  // All taps pass over one stripe before the next, so the same 2 KB of sums is reused while still
  // in cache. The sums are added to, so the caller must clear them first.
  constexpr size_t kStripe = 512;
  for (size_t left = 0; left < width; left += kStripe) {
    const size_t stripe = std::min(kStripe, width - left);
    int32_t* const stripeSums = sums + left;
    for (uint32_t tap = 0; tap < count; ++tap) {
      const uint8_t* const row = first + tap * stride + left;
      const int16_t coefficient = coefficients[tap];
      for (size_t x = 0; x < stripe; ++x) stripeSums[x] += coefficient * row[x];
    }
  }
}

void FinishColumns(const int32_t* sums, uint8_t* out, size_t width) {
  std::transform(sums, sums + width, out, ToLevel);
}

void ResampleRow(const uint8_t* in, const BicubicWeights& weights, uint8_t* out, size_t step) {
  for (size_t x = 0; x < weights.size(); ++x) {
    const ResampleWeight& weight = weights[x];
    out[x * step] = ToLevel(std::inner_product(
        weight.coefficients, weight.coefficients + weight.count, in + weight.first, 0));
  }
}

}  // namespace GXJPEG::Impl::inline Decoding
