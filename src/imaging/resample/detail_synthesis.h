#pragma once

// One step of the detail-preserving enlargement.
//
// An edge looks much the same at a slightly different scale. A bicubic enlargement is blurred about
// as much as a lightly blurred copy of its source is, and for that copy we know what the blur took
// away. So each patch of the enlargement looks for its likeness in the blurred copy, near the place
// it came from, and takes back the detail that is missing there.

#include "imaging/resample/float_plane.h"

namespace QUOR::Impl {

constexpr float kDetailStepFactor = 1.5f;

// The size of a plane after one step.
QUORDimension EnlargeByDetailStep(QUORDimension size);

// Only its memory is of use from one step to the next.
struct DetailWorkArea {
  FloatPlane blurred;
  FloatPlane enlarged;
  FloatPlane result;
};

// Replaces `plane` by its enlargement. `remainingRatio` is what is still to be made, this step
// included: the more later steps will magnify this one's result, the closer its patches lie.
void SynthesizeDetailStep(FloatPlane& plane, float remainingRatio, uint32_t bitDepth,
                          DetailWorkArea& work);

}  // namespace QUOR::Impl
