#pragma once

// RAW: bare rows of pixels without a header, top row first, in the host's own sample layout. It is
// the way to get a resized or blurred copy of an image out of the library.
//
// Set the size, the depth (8 or 16) and the layout of part 0 (1 to 4 components); each write then
// writes the whole image. Resampled rows lose their padding. With eQUORTransparencyAlpha the last
// component is alpha, and the colour of transparent pixels does not bleed when they are resampled.
//
// A resampling method always applies: a target with a side of 0 gives eQUORErrorFailed, and so does
// one of the image's own size unless the method is one of 6 to 9 and takes the image.

#include "quor/errors.h"
#include "quor/types.h"

namespace QUOR {
namespace Impl {
struct RawEncodeOptions;
}
using Impl::RawEncodeOptions;
}  // namespace QUOR

enum QUORBlurMethod : uint32_t {
  eQUORBlurNone = 0,
  eQUORBlurGaussian = 1,  ///< Any higher number means the same.
};

QUOR_API QUORError QUORLibCreateRawEncodeOptions(QUOR::LibraryInstance* instance,
                                                 QUOR::RawEncodeOptions** options);
QUOR_API void QUORLibDestroyRawEncodeOptions(QUOR::RawEncodeOptions* options);

/// Blurs every component, after any resampling, with a QUORBlurMethod. `amount` is the Gaussian's
/// sigma in pixels; if it is not finite, the write gives eQUORErrorInvalidArgument. After methods 6
/// and 7 the blur too runs on the calling thread.
QUOR_API QUORError QUORRawEncodeOptionsSetBlurMethod(QUOR::RawEncodeOptions* options,
                                                     uint32_t method, float amount);

QUOR_API QUORError QUORLibCreateEncoderForRAW(QUOR::LibraryInstance* instance,
                                              QUOR::OutputStream* stream,
                                              QUOR::RawEncodeOptions* options,
                                              QUOR::Encoder** encoder);
