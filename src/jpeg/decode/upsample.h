#pragma once

#include "jpeg/decode/idct.h"
#include "jpeg/decode/records.h"

namespace GXJPEG::Impl::inline Decoding {

// Makes `count` x `factor` samples of `count`. The first and the last are their own neighbours.
void UpsampleRow(const Sample* in, Sample* out, size_t count, uint32_t factor,
                 GXJPEGUpsamplingFilter filter);

}  // namespace GXJPEG::Impl::inline Decoding
