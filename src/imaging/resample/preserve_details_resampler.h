#pragma once

#include "imaging/resample/float_plane.h"
#include "imaging/resample/source_window.h"
#include "imaging/resampler.h"

namespace QUOR::Impl {

// Whether the target is enough of an enlargement for method 5.
bool IsPreserveDetailsScale(QUORDimension source, QUORDimension target);

// From 1 to 5 for such a target.
uint32_t CountPreserveDetailsSteps(QUORDimension source, QUORDimension target);

// Method 5. Each component grows in steps of one and a half, and a bicubic resize then brings it to
// the exact size. The first call makes the whole target; later ones only copy rows out.
class QUORPreserveDetailsResampler final : public Resampler {
 public:
  QUORPreserveDetailsResampler(SourceWindow source, const PixelLayout& target);

 private:
  void WriteRows(uint8_t* destination, Range rows) override;
  void EnlargePlanes(SourceWindow source);

  SourceWindow source_;  // Until the first call.
  PixelLayout target_;
  Vector<SamplePlane> planes_;
};

}  // namespace QUOR::Impl
