#pragma once

// JPEG XR, written only: grey, RGB, RGBA or CMYK, of 8 or 16 bits and without filler, in one write
// to a stream that stands at its start. CMYK is inverted on the way.
//
// Three 8-bit colours may be in the order 0, 1, 2 or 2, 1, 0; any other gives
// eQUORErrorUnsupportedFormat. The other RGB layouts know these two orders as well, with alpha
// last, and take an unknown one for blue first at 8 bits and for red first at 16.

#include "quor/errors.h"
#include "quor/types.h"

namespace QUOR {
namespace Impl {
struct JXREncodeOptions;
}
using Impl::JXREncodeOptions;
}  // namespace QUOR

enum QUORJXRCompression : int32_t {
  eQUORJXRCompressionLossy = 0,
  eQUORJXRCompressionLossless = 1,  ///< The default. Subsampling and planar alpha still lose.
};

enum QUORJXROrdering : uint32_t {
  eQUORJXROrderingSpatial = 0,  ///< The default.
  eQUORJXROrderingFrequency = 1,
};

enum QUORJXRAlphaFormat : uint32_t {
  eQUORJXRAlphaInterleaved = 0,  ///< The default.
  eQUORJXRAlphaPlanar = 1,
};

enum QUORJXRSubsampling : uint32_t {
  eQUORJXRSubsampling420 = 0,
  eQUORJXRSubsampling422 = 1,
  eQUORJXRSubsampling444 = 2,  ///< The default.
};

QUOR_API QUORError QUORLibCreateJXREncodeOptions(QUOR::LibraryInstance* instance,
                                                 QUOR::JXREncodeOptions** options);
QUOR_API void QUORLibDestroyJXREncodeOptions(QUOR::JXREncodeOptions* options);

/// Takes a QUORJXRCompression; a negative number means lossless.
QUOR_API QUORError QUORJXREncodeOptionsSetCompressionType(QUOR::JXREncodeOptions* options,
                                                          int32_t type);
/// Of lossy compression, from 1 to 255, which is the best and the default.
QUOR_API QUORError QUORJXREncodeOptionsSetImageQuality(QUOR::JXREncodeOptions* options,
                                                       uint8_t quality);
/// How many stages, up to 2, filter across block edges. The default is 1; a negative number means
/// 0. With 2 and subsampling, an image of 16 columns or fewer gives eQUORErrorFailed.
QUOR_API QUORError QUORJXREncodeOptionsSetOverlapLevel(QUOR::JXREncodeOptions* options,
                                                       int32_t level);
/// Takes a QUORJXROrdering.
QUOR_API QUORError QUORJXREncodeOptionsSetBitStreamOrdering(QUOR::JXREncodeOptions* options,
                                                            uint32_t ordering);
/// Takes a QUORJXRAlphaFormat. For each image with interleaved alpha jxrlib 1.2 of 2017 forgets a
/// block of 35 KB, and 2 KB more for every 16 columns. The encoder frees it only in a build whose
/// configuration ran a probe against its jxrlib and saw that jxrlib forget that very block; over
/// any other jxrlib nothing of jxrlib's is freed, so a jxrlib that forgets it too loses it.
QUOR_API QUORError QUORJXREncodeOptionsSetAlphaChannelFormat(QUOR::JXREncodeOptions* options,
                                                             uint32_t format);
/// Takes a QUORJXRSubsampling. With any other number the write gives eQUORErrorInvalidArgument.
QUOR_API QUORError QUORJXREncodeOptionsSetChromaSubSampling(QUOR::JXREncodeOptions* options,
                                                            uint32_t subsampling);
/// The quantiser of planar alpha. Mind its direction: 1 is lossless, and the default of 255 is the
/// coarsest.
QUOR_API QUORError QUORJXREncodeOptionsSetAlphaChannelQuality(QUOR::JXREncodeOptions* options,
                                                              uint8_t quantizer);
/// Cuts the image into tiles; neither count may be 0. Horizontal slices lie one above the other. A
/// count above the number of 16-pixel blocks in its direction means 1.
QUOR_API QUORError QUORJXREncodeOptionsSetTilingSlices(QUOR::JXREncodeOptions* options,
                                                       uint32_t horizontal, uint32_t vertical);

QUOR_API QUORError QUORLibCreateEncoderForJXR(QUOR::LibraryInstance* instance,
                                              QUOR::InputOutputStream* stream,
                                              QUOR::JXREncodeOptions* options,
                                              QUOR::Encoder** encoder);
