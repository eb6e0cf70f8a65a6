#pragma once

// AVIF: one image, upright, as 8-bit RGB or RGBA.
//
// Reading needs a stream that can seek and tell its position. The image is decoded when the decoder
// is created, unless it is above the maximum dimensions or claims more than 4096 pixels for each
// byte of the file. A file of 10 or 12 bits needs eQUORBitDepthOptionEightBits, or creation gives
// eQUORErrorUnsupportedFormat. The ICC profile, EXIF and XMP come with the file. On a damaged file
// the AV1 decoder below libavif may write a line to the standard error, and libavif offers no way
// to stop it. The image is turned and mirrored as the container says (its irot and imir), or else
// turned as its EXIF asks, as HEIF files are.
//
// Writing takes the natural component order and no filler, and an ICC profile, EXIF and XMP. It is
// slow, and runs threads of the codec's own.

#include "quor/errors.h"
#include "quor/types.h"

/// For QUORDecodeOptionsSetIntValue.
enum QUORAVIFOption : uint32_t {
  eQUORAVIFOptionTurnUpright = 0,  ///< 0 asks for the image as it is stored.
};

/// For QUORDecoderGetMetaDataIntegerValue.
enum QUORAVIFKey : uint32_t {
  /// The QUOROrientation that turned the image upright: the container's rotations and mirrors, or
  /// else the turn that its EXIF asks for; EXIF's mirrors are left alone.
  eQUORAVIFKeyAppliedOrientation = 0,
};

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
