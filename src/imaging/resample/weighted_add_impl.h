#pragma once

#include "imaging/resample/weighted_add.h"

namespace QUOR::Impl {

// Half a vector of samples at a time, each widened to 16 bits: the low and high halves of their
// products with the weight, interleaved, make the 32-bit products. Interleaving stays within each
// 128-bit half, so the sums of a wider vector are read and written half by half, where their
// samples lie.
template <class Lanes>
void AddWeighted8(int32_t* sums, std::span<const WeightedRow> rows, size_t count) {
  using L = Lanes;
  using V = typename L::V;
  constexpr size_t kStep = L::kBytes / 2;
  // From a half's first four sums to the next half's.
  constexpr ptrdiff_t kHalfStride = 8 * sizeof(int32_t);
  V weights[kMostWeightedRows];
  for (size_t k = 0; k < rows.size(); ++k) weights[k] = L::Set16(rows[k].weight);
  size_t s = 0;
  for (; s + kStep <= count; s += kStep) {
    int32_t* const first = sums + s;
    int32_t* const second = sums + s + 4;
    V low = L::LoadHalves(first, kHalfStride);
    V high = L::LoadHalves(second, kHalfStride);
    for (size_t k = 0; k < rows.size(); ++k) {
      const V samples = L::LoadWidened8(rows[k].samples + s);
      const V productsLow = L::MultiplyLow16(samples, weights[k]);
      const V productsHigh = L::MultiplyHigh16(samples, weights[k]);
      low = L::Add32(low, L::InterleaveLow16(productsLow, productsHigh));
      high = L::Add32(high, L::InterleaveHigh16(productsLow, productsHigh));
    }
    L::StoreHalves(first, kHalfStride, low);
    L::StoreHalves(second, kHalfStride, high);
  }
  for (; s < count; ++s) {
    for (const WeightedRow& row : rows) sums[s] += int32_t{row.weight} * row.samples[s];
  }
}

}  // namespace QUOR::Impl
