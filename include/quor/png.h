#pragma once

// PNG: its keys, its private chunks and its encoder.
//
// A private chunk holds a length byte, a prefix of that many bytes, and a zlib stream, its body.
// QUORWritePrivateChunk adds one. A decoder records those, up to 1000, that stand before the image
// data and are named in QUORDecodeOptionsSetPrivateChunkNames. Its stream must then be able to
// tell its position, or the decoder is not created (eQUORErrorNoPositionCallback), and to seek, or
// reading a body fails (eQUORErrorNoSeekCallback).
//
// EXIF in front of the image data is found over any stream, and EXIF behind it over one that can
// seek and tell its position.

#include "quor/errors.h"
#include "quor/types.h"

namespace QUOR {
namespace Impl {
struct PngEncodeOptions;
}
using Impl::PngEncodeOptions;
}  // namespace QUOR

/// For QUORDecodeOptionsSetIntValue.
enum QUORPngDecodeOptionKey : uint32_t {
  eQUORPngOptionChunkNameCount = 3,  ///< How many private chunk names are listed; at most 255.
  eQUORPngOptionPortionSize = 8,     ///< Of a body's portions; 4 MiB unless set.
  eQUORPngOptionNoTrailingExif = 9,  ///< 1: do not look for EXIF behind the image data.
};

/// For the metadata integers. Any other key or format gives eQUORErrorInvalidArgument.
enum QUORPngIntegerKey : uint32_t {
  /// 0xBBGGRR. A grey image is written with black, and an indexed one with its first entry.
  eQUORPngKeyBackground = 0,
  eQUORPngKeyRenderingIntent = 1,    ///< Written only: 0 to 3 marks the image as sRGB.
  eQUORPngKeyInterlaced = 2,         ///< Read only.
  eQUORPngKeyPrivateChunkCount = 4,  ///< Read only.
};

/// For QUORDecoderGetMetaDataBlobAtIndex, whose index counts the recorded private chunks.
enum QUORPngBlobKey : uint32_t {
  eQUORPngKeyChunkPrefix = 5,
  /// The next portion of the inflated body; ask until none is found, since only the first call
  /// looks at the index. Unlike every other blob a portion is the host's, to be released with the
  /// allocator's free. QUORDecoderGetMetaDataBlobClientBuffer takes this key too. A corrupt body
  /// gives eQUORErrorReadFailed.
  eQUORPngKeyChunkBody = 6,
  eQUORPngKeyChunkName = 7,  ///< Four letters and a zero byte.
};

enum QUORPngInterlace : uint32_t {
  eQUORPngInterlaceNone = 0,
  eQUORPngInterlaceAdam7 = 1,
};

enum QUORPngFilterType : uint32_t {
  eQUORPngFilterOff = 0,  ///< Writes the same as eQUORPngFilterNone.
  eQUORPngFilterNone = 1,
  eQUORPngFilterSub = 2,
  eQUORPngFilterUp = 3,
  eQUORPngFilterAverage = 4,
  eQUORPngFilterPaeth = 5,
  eQUORPngFilterFast = 6,  ///< For each row the best of none, sub and up.
  eQUORPngFilterAll = 7,   ///< For each row the best of all five. Any higher value means this too.
};

enum QUORPngPaletteMethod : uint32_t {
  eQUORPngPaletteOwn = 1,            ///< Ordered dithering; a pixel is either opaque or clear.
  eQUORPngPaletteLibImageQuant = 2,  ///< Error diffusion; keeps partial alpha.
};

enum QUORPngPalettizationTechnique : uint32_t {
  eQUORPngPalettizationPlain = 0,
  eQUORPngPalettizationWeighted = 1,  ///< Errors in green count most, and in blue least.
};

QUOR_API QUORError QUORLibCreatePngEncodeOptions(QUOR::LibraryInstance* instance,
                                                 QUOR::PngEncodeOptions** options);
QUOR_API void QUORLibDestroyPngEncodeOptions(QUOR::PngEncodeOptions* options);

/// zlib's level, 6 unless set. One that zlib refuses fails the write with eQUORErrorFailed.
QUOR_API QUORError QUORPngEncodeOptionsSetCompressionLevel(QUOR::PngEncodeOptions* options,
                                                           uint32_t level);
/// Takes a QUORPngInterlace. Any other value, or interlacing in bands, fails the write with
/// eQUORErrorUnsupportedInterlace.
QUOR_API QUORError QUORPngEncodeOptionsSetInterlaced(QUOR::PngEncodeOptions* options,
                                                     uint32_t interlace);
/// Takes a QUORPngFilterType.
QUOR_API QUORError QUORPngEncodeOptionsSetFilterType(QUOR::PngEncodeOptions* options,
                                                     uint32_t type);
/// Pixels per metre or, with eQUORResolutionAspectRatio as `unit`, their ratio. Nothing is written
/// if `x` or `y` is 0.
QUOR_API QUORError QUORPngEncodeOptionsSetPHYChunk(QUOR::PngEncodeOptions* options, uint32_t x,
                                                   uint32_t y, uint32_t unit);
/// Compresses on all processors, for a slightly larger file and without progress reports. It holds
/// for whole images of at least 128 rows that are not interlaced.
QUOR_API QUORError QUORPngEncodeOptionsParallelPngEncode(QUOR::PngEncodeOptions* options);

/// Non-zero writes a whole 8-bit RGB image with a palette if one can hold all of its colours. This
/// setter and the next undo each other.
QUOR_API QUORError QUORPngEncodeOptionsSetAttemptPaletteCreation(QUOR::PngEncodeOptions* options,
                                                                 uint8_t attempt);
/// Reduces a whole image to 2 to 256 colours with a QUORPngPaletteMethod. Pixels other than 8-bit
/// RGB then fail the write with eQUORErrorInvalidArgument.
QUOR_API QUORError QUORPngEncodeOptionsSetForcedPaletteCreation(QUOR::PngEncodeOptions* options,
                                                                uint32_t method,
                                                                uint16_t maxColors);
/// Takes a QUORPngPalettizationTechnique, for eQUORPngPaletteOwn.
QUOR_API QUORError QUORPngEncodeOptionsSetPalettizationTechnique(QUOR::PngEncodeOptions* options,
                                                                 uint32_t technique);

/// Takes grey and RGB of 8 or 16 bits, with or without alpha, and 8-bit indices (not in bands, and
/// not resampled). The colours may run either way, and alpha or a filler may stand before or behind
/// them. Set the colour space before the layout.
QUOR_API QUORError QUORLibCreateEncoderForPNG(QUOR::LibraryInstance* instance,
                                              QUOR::OutputStream* stream,
                                              QUOR::PngEncodeOptions* options,
                                              QUOR::Encoder** encoder);
