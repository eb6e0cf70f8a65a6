#pragma once

// AVIF: one image, as 8-bit RGB or RGBA.
//
// Reading needs a stream that can seek and tell its position. The image is decoded when the decoder
// is created, unless it is above the maximum dimensions or claims more than 4096 pixels for each
// byte of the file. A file of 10 or 12 bits needs eQUORBitDepthOptionEightBits, or creation gives
// eQUORErrorUnsupportedFormat. The ICC profile, EXIF and XMP come with the file. On a damaged file
// the AV1 decoder below libavif may write a line to the standard error, and libavif offers no way
// to stop it.
//
// Writing takes the natural component order and no filler, and an ICC profile, EXIF and XMP. It is
// slow, and runs threads of the codec's own.

#include "quor/errors.h"
#include "quor/types.h"

namespace QUOR {
namespace Impl {
struct AVIFEncodeOptions;
}
using Impl::AVIFEncodeOptions;
}  // namespace QUOR

QUOR_API QUORError QUORLibCreateAVIFEncodeOptions(QUOR::LibraryInstance* instance,
                                                  QUOR::AVIFEncodeOptions** options);
QUOR_API void QUORLibDestroyAVIFEncodeOptions(QUOR::AVIFEncodeOptions* options);

/// There is one kind of compression: any number is accepted, and none has an effect.
QUOR_API QUORError QUORAVIFEncodeOptionsSetCompressionType(QUOR::AVIFEncodeOptions* options,
                                                           uint32_t type);
/// Of the colours, from 0 to 63, which is the best and the default. Alpha is always lossless.
QUOR_API QUORError QUORAVIFEncodeOptionsSetImageQuality(QUOR::AVIFEncodeOptions* options,
                                                        uint8_t quality);

QUOR_API QUORError QUORLibCreateEncoderForAVIF(QUOR::LibraryInstance* instance,
                                               QUOR::OutputStream* stream,
                                               QUOR::AVIFEncodeOptions* options,
                                               QUOR::Encoder** encoder);
