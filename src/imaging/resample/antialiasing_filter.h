#pragma once

// Methods 6 to 9. The kernel is stretched by the factor of a reduction, the edge samples repeat
// beyond the image, and the weights sum to exactly one, so a flat image stays flat at any ratio.

#include "imaging/resample/axis_filter.h"
#include "quor/types.h"

namespace QUOR::Impl {

// Both axes take the Keys parameter that method 4 gives to the horizontal one.
FilterPair CubicFilters(QUORDimension source, QUORDimension target);
FilterPair LanczosFilters(QUORDimension source, QUORDimension target);

}  // namespace QUOR::Impl
