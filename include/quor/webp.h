#pragma once

// WebP: stills and animations, read and written as 8-bit RGB or RGBA.
//
// Reading. The tile index of a fill names an animation's frame, counted from 0; any frame may be
// asked for at any time and comes as the whole canvas. A still can come in bands. The pixel part
// then still describes the whole image, and a fill writes the rows that QUORDecoderGetTileInfo
// names to the start of the buffer. Once a still's last rows have come, another fill gives
// eQUORErrorInvalidState.
//
// Writing. Stills take the natural component order and no filler. Frames of an animation take the
// order 2, 1, 0: write each, set its duration, and after the last call QUOREncoderFinishEncoding.
// An animation carries no metadata, and needs two frames that differ.

#include "quor/errors.h"
#include "quor/types.h"

namespace QUOR {
namespace Impl {
struct WebPEncodeOptions;
}
using Impl::WebPEncodeOptions;
}  // namespace QUOR

/// For QUORDecoderGetMetaDataIntegerValue.
enum QUORWebPDecoderKey : uint32_t {
  eQUORWebPKeyLoopCount = 2,  ///< 0 means for ever.
  eQUORWebPKeyFrameCount = 3,
  eQUORWebPKeyCompression = 4,  ///< A QUORWebPBitstream.
};

/// For QUORDecoderGetMetaDataBlob. The first two are arrays of one uint32_t a frame (none for a
/// still), and their size is the number of frames, not of bytes.
enum QUORWebPBlobKey : uint32_t {
  eQUORWebPBlobDelays = 0,        ///< In hundredths of a second, at least 1.
  eQUORWebPBlobDisposals = 1,     ///< 1 if the frame's area is cleared before the next, else 0.
  eQUORWebPBlobPrivateChunk = 5,  ///< The chunk "LCVX". Also for QUOREncoderSetMetaDataBlob.
};

enum QUORWebPBitstream : uint32_t {
  eQUORWebPBitstreamMixed = 0,  ///< What every animation reports.
  eQUORWebPBitstreamLossy = 1,
  eQUORWebPBitstreamLossless = 2,
};

/// For QUOREncoderSetMetaDataIntegerValue.
enum QUORWebPEncoderKey : uint32_t {
  eQUORWebPEncodeKeyDuration = 0,   ///< Of the frame just written, in milliseconds.
  eQUORWebPEncodeKeyReserved = 1,   ///< Accepted, and without effect.
  eQUORWebPEncodeKeyLoopCount = 2,  ///< Up to 65535. The default of 0 means for ever.
};

enum QUORWebPCompression : uint32_t {
  eQUORWebPCompressionLossy = 0,
  eQUORWebPCompressionLossless = 1,  ///< Keeps all but the colour of invisible pixels.
  eQUORWebPCompressionAnimated = 2,  ///< Lossy, always at quality 100.
};

/// New options are lossy, at quality 75.
QUOR_API QUORError QUORLibCreateWebPEncodeOptions(QUOR::LibraryInstance* instance,
                                                  QUOR::WebPEncodeOptions** options);
QUOR_API void QUORLibDestroyWebPEncodeOptions(QUOR::WebPEncodeOptions* options);

/// Takes a QUORWebPCompression. With any other number the write gives eQUORErrorInvalidArgument.
QUOR_API QUORError QUORWebPEncodeOptionsSetCompressionType(QUOR::WebPEncodeOptions* options,
                                                           uint32_t type);
/// From 0 to 100, the best.
QUOR_API QUORError QUORWebPEncodeOptionsSetImageQuality(QUOR::WebPEncodeOptions* options,
                                                        uint8_t quality);

/// Whatever the codec refuses, such as a side above 16383, gives eQUORErrorInvalidArgument.
QUOR_API QUORError QUORLibCreateEncoderForWEBP(QUOR::LibraryInstance* instance,
                                               QUOR::OutputStream* stream,
                                               QUOR::WebPEncodeOptions* options,
                                               QUOR::Encoder** encoder);
