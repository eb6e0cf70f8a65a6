#pragma once

// The filters' formulas, written out plainly and slowly, sharing nothing with the library.

#include "imaging/resample/images.h"

namespace QUOR::Test {

// Methods 1 to 4.
Plane ReferenceBicubic(const Plane& source, QUORDimension size, int mode, uint32_t bitDepth);

}  // namespace QUOR::Test
