#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/lanes.h"

namespace QUOR::Impl {

// A row of 8-bit samples and the weight that it adds them with.
struct WeightedRow {
  const uint8_t* samples;
  int16_t weight;
};

// The most rows that one call adds.
constexpr size_t kMostWeightedRows = 16;

// Adds each row's weight times each of `count` samples of it to the 32-bit sum of that sample.
// Each sum is read and written once for all the rows, which saves most of the time where the sums
// do not fit in the cache closest to the processor. Every instance gives the same sums.
template <class Lanes>
void AddWeighted8(int32_t* sums, std::span<const WeightedRow> rows, size_t count);

}  // namespace QUOR::Impl
