/*
 * Holds the settings of a JXR file, lossless unless told otherwise.
 */
#pragma once

#include "base/allocator.h"
#include "quor/jxr.h"

namespace QUOR::Impl {

struct JXREncodeOptions : QUORBase {
  static constexpr int32_t kMaxOverlapLevel = 2;

  bool lossy = false;
  // Counts only if lossy is set.
  uint8_t quality = UINT8_MAX;
  int32_t overlapLevel = 1;
  QUORJXROrdering ordering = eQUORJXROrderingSpatial;
  QUORJXRAlphaFormat alphaFormat = eQUORJXRAlphaInterleaved;
  QUORJXRSubsampling subsampling = eQUORJXRSubsampling444;  // Not validated.
  uint8_t alphaQuantizer = UINT8_MAX;
  // At least 1, since the writer passes on the count less one.
  uint32_t horizontalSlices = 1;
  uint32_t verticalSlices = 1;
};

}  // namespace QUOR::Impl
