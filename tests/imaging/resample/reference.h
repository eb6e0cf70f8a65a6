#pragma once

// The filters' formulas, written out plainly and slowly, sharing nothing with the library.

#include "imaging/resample/images.h"

namespace QUOR::Test {

// Methods 1 to 4.
Plane ReferenceBicubic(const Plane& source, QUORDimension size, int mode, uint32_t bitDepth);

// Methods 6 to 9 on 8-bit samples, with nothing rounded or clamped before the end.
Plane ReferenceAntialiasing(const Plane& source, QUORDimension size, bool lanczos);

Plane ReferenceBlur(const Plane& source, const std::vector<int>& kernel);

}  // namespace QUOR::Test
