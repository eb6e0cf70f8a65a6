#pragma once

// Methods 1 to 4. Hosts rely on their pixels to the bit, so the precision and the order of every
// operation on the way to a weight are part of the interface.

#include <cmath>

#include "imaging/resample/axis_filter.h"
#include "quor/types.h"

namespace QUOR::Impl {

// Cubic convolution. The further the parameter `a` lies below zero, the more it sharpens.
inline double KeysCubicWeight(double distance, double a) {
  const double x = std::abs(distance);
  if (x < 1) return (a + 2) * x * x * x - (a + 3) * x * x + 1;
  if (x < 2) return a * x * x * x - 5 * a * x * x + 8 * a * x - 4 * a;
  return 0;
}

float KeysParameterForScale(QUORResamplingMethod mode, uint32_t sourceLength,
                            uint32_t targetLength);

FilterPair BicubicFilters(QUORDimension source, QUORDimension target, QUORResamplingMethod mode);

}  // namespace QUOR::Impl
