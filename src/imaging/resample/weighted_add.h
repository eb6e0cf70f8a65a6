#pragma once

#include <cstddef>
#include <cstdint>

#include "base/lanes.h"

namespace QUOR::Impl {

// Adds `weight` times each of `count` 8-bit samples to its 32-bit sum. Every instance gives the
// same sums.
template <class Lanes>
void AddWeighted8(int32_t* sums, int16_t weight, const uint8_t* row, size_t count);

}  // namespace QUOR::Impl
