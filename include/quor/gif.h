#pragma once

// GIF, still and animated.
//
// The decoder's image is the logical screen, as palette indices unless the options ask for colours
// or a target size. Read a frame, then call QUORDecoderDecodeNextImage and ask for the layout
// again: colours gain an alpha component with the first frame that has a transparent index. Or
// count the frames, and pass a frame's index as the tile index of a fill to get it composed with
// the frames before it; neither of these changes the layout.

#include "quor/errors.h"
#include "quor/types.h"

namespace QUOR {
namespace Impl {
struct GifEncodeOptions;
}
using Impl::GifEncodeOptions;
}  // namespace QUOR

/// Keys for QUORDecodeOptionsSetIntValue.
enum QUORGifOption : uint32_t {
  eQUORGifOptionCanvasMode = 0,  ///< A QUORGifCanvasMode.
};

/// What a frame that is read in sequence is drawn on.
enum QUORGifCanvasMode : uint32_t {
  eQUORGifCanvasOff = 0,  ///< On the background alone.
  /// On the frames before it, with alpha: creating the decoder sets the transparency option to
  /// eQUORTransparencyOptionAddAlpha, and gives eQUORErrorFailed if that drops alpha.
  eQUORGifCanvasWithAlpha = 1,
  eQUORGifCanvasOn = 2,  ///< On the frames before it. Any other value means this too.
};

/// Keys of integer values. The encoder takes the first three, and keeps them until they are
/// changed. The transparent index of QUOREncoderSetPaletteFullyTransparentIndex carries from frame
/// to frame in the same way, until an index that is negative as an int32_t clears it.
enum QUORGifValue : uint32_t {
  eQUORGifValueDelay = 0,  ///< Of the frame, in hundredths of a second. The encoder's default is 1.
  eQUORGifValueDisposal = 1,   ///< The frame's QUORGifDisposal.
  eQUORGifValueLoopCount = 2,  ///< 0 is endless. The encoder's default, 1, is not written.
  /// The first query reads through the file, which needs seeking, and makes the first frame current
  /// again. More than 1999 frames give eQUORErrorFailed.
  eQUORGifValueFrameCount = 3,
};

/// Keys of blobs, which hold a uint32_t for each frame once the frames have been counted. The size
/// that comes with them is the number of frames, not of bytes.
enum QUORGifBlob : uint32_t {
  eQUORGifBlobDelays = 0,
  eQUORGifBlobDisposals = 1,
};

/// What becomes of a frame's rectangle before the next frame is drawn.
enum QUORGifDisposal : uint32_t {
  eQUORGifDisposalUnspecified = 0,
  eQUORGifDisposalKeep = 1,
  eQUORGifDisposalClear = 2,
  eQUORGifDisposalRestorePrevious = 3,
};

QUOR_API QUORError QUORLibCreateGifEncodeOptions(QUOR::LibraryInstance* instance,
                                                 QUOR::GifEncodeOptions** options);
QUOR_API void QUORLibDestroyGifEncodeOptions(QUOR::GifEncodeOptions* options);

/// Each write adds a frame of 8-bit indices, RGB or RGBA, of at most 65535 pixels a side; a frame
/// wider or taller than the first gives eQUORErrorInvalidArgument. A palette has 4, 8, 16, 32, 64,
/// 128 or 256 RGB entries, and holds until QUOREncoderEncodeNextImage. Indices need one; for
/// colours without one the encoder makes its own, and dithers if it must. Each write empties the
/// stream's cache, so that it reports the stream's failure. QUOREncoderFinishEncoding adds the
/// one-byte trailer and is the only call that can report a failure to write it; destroying the
/// encoder without it adds the trailer too, if a frame was written, but tells nobody.
QUOR_API QUORError QUORLibCreateEncoderForGIF(QUOR::LibraryInstance* instance,
                                              QUOR::OutputStream* stream,
                                              QUOR::GifEncodeOptions* options,
                                              QUOR::Encoder** encoder);
