#pragma once

#include "imaging/resample/weighted_add.h"

namespace QUOR::Impl {

// Half a vector of samples at a time, each widened to 16 bits: the low and high halves of their
// products with the weight, interleaved, make the 32-bit products. Interleaving stays within each
// 128-bit half, so the sums of a wider vector are read and written half by half, where their
// samples lie.
template <class Lanes>
void AddWeighted8(int32_t* sums, int16_t weight, const uint8_t* row, size_t count) {
  using L = Lanes;
  constexpr size_t kStep = L::kBytes / 2;
  // From a half's first four sums to the next half's.
  constexpr ptrdiff_t kHalfStride = 8 * sizeof(int32_t);
  const typename L::V weights = L::Set16(weight);
  size_t s = 0;
  for (; s + kStep <= count; s += kStep) {
    const typename L::V samples = L::LoadWidened8(row + s);
    const typename L::V low = L::MultiplyLow16(samples, weights);
    const typename L::V high = L::MultiplyHigh16(samples, weights);
    int32_t* const first = sums + s;
    int32_t* const second = sums + s + 4;
    L::StoreHalves(first, kHalfStride,
                   L::Add32(L::LoadHalves(first, kHalfStride), L::InterleaveLow16(low, high)));
    L::StoreHalves(second, kHalfStride,
                   L::Add32(L::LoadHalves(second, kHalfStride), L::InterleaveHigh16(low, high)));
  }
  for (; s < count; ++s) sums[s] += int32_t{weight} * row[s];
}

}  // namespace QUOR::Impl
