#pragma once

// TIFF. Both directions need a stream that can seek.
//
// Reading: each directory is an image. Grey, RGB and CMYK of 16 bits, CMYK of 8, and Deflate or
// JPEG data of 8 in one plane keep their components. Everything else comes as 8-bit RGB in pixels
// of four bytes, the fourth being alpha or filler. Alpha is always delivered straight, and CMYK
// with 0 for full ink. A page that cannot be read fails only its fill, so a host can skip it.
// Every page comes as it is stored, whatever its Orientation field says and whichever of these
// kinds it is: a host that wants it upright reads that field and asks for the turn with
// QUORDecodeOptionsSetImageOrientation (its value less one).
//
// Only Deflate or JPEG pages in grey, RGB or YCbCr come in bands, of whole strips or rows of tiles;
// a page of any other kind, or of a single strip, accepts a budget and still comes whole. With a
// target size a budget is refused, and JPEG tiles are decoded at the QUORDirectDecode scale where
// their size and their frames allow it, else whole.
//
// Writing: each write is a page of 1, 8 or 16 bits, whose directory goes out with its last rows;
// QUOREncoderEncodeNextImage opens the next page. QUOREncoderFinishEncoding completes the file, and
// only it can report a failure of the last bytes: destroying the encoder without it completes the
// file too, but tells nobody if that fails. Colours are RGB, CMYK or grey;
// eQUORTransparencyAlpha takes straight alpha and stores it associated. Of all metadata only the
// ICC profile is written. A failing stream mostly gives eQUORErrorWriteFailed, not the host's code.

#include "quor/errors.h"
#include "quor/types.h"

namespace QUOR {
namespace Impl {
struct TiffEncodeOptions;
}
using Impl::TiffEncodeOptions;
}  // namespace QUOR

/// Keys of QUORDecodeOptionsSetIntValue with the format code eQUORFormatTIFF.
enum QUORTiffDecodeKey : uint32_t {
  /// 1 unless set. With 0, as with QUORDecodeOptionsSetNoDecodeErrors, a fill goes on past damaged
  /// strips and tiles, except in 8-bit Deflate and JPEG data.
  eQUORTiffDecodeStopOnError = 1,
};

enum QUORTiffCompression : uint32_t {
  eQUORTiffCompressionGroup3 = 0,  ///< For 1-bit pages only.
  eQUORTiffCompressionGroup4 = 1,  ///< For 1-bit pages only.
  eQUORTiffCompressionLZW = 2,
  eQUORTiffCompressionDeflate = 3,  ///< The default. An unknown number means this too.
  /// Moves a JPEG file's picture into tiles without loss. Decode it with
  /// eQUORJpegDecodeCoefficients in bands of whole tile rows, and for each band call
  /// QUOREncoderSetTileInfo with the flag eQUORTiffBandCoefficients and write its planes. Pixels
  /// written after the next QUOREncoderEncodeNextImage become the top of that page's pyramid,
  /// compressed with Deflate. The first band gives eQUORErrorNotSupported unless the frame is grey,
  /// or has three components whose luma factors are 1 x 1, 2 x 1 or 2 x 2 and chroma 1 x 1, or four
  /// of 1 x 1.
  eQUORTiffCompressionJPEG = 4,
};

/// The flag of QUOREncoderSetTileInfo, which only eQUORTiffCompressionJPEG accepts.
enum QUORTiffBandContent : uint8_t {
  eQUORTiffBandPixels = 0,  ///< A whole page, whatever the band's size.
  eQUORTiffBandCoefficients = 1,
};

QUOR_API QUORError QUORLibCreateTiffEncodeOptions(QUOR::LibraryInstance* instance,
                                                  QUOR::TiffEncodeOptions** options);
QUOR_API void QUORLibDestroyTiffEncodeOptions(QUOR::TiffEncodeOptions* options);

/// For pages of 8 and 16 bits. The sides must be multiples of 16; a side of 0 means 128 x 128.
QUOR_API QUORError QUORTiffEncodeOptionsSetTileSize(QUOR::TiffEncodeOptions* options,
                                                    QUOR::QUORDimension size);
/// Takes a QUORTiffCompression.
QUOR_API QUORError QUORTiffEncodeOptionsSetCompressionScheme(QUOR::TiffEncodeOptions* options,
                                                             uint32_t scheme);
/// Copies the 2716 bytes of a JPEG decoder's eQUORJpegBlobTables. Without them an encoder for
/// eQUORTiffCompressionJPEG is refused with eQUORErrorNotSupported.
QUOR_API QUORError QUORTiffEncodeOptionsSetCustomEncodeParams(QUOR::TiffEncodeOptions* options,
                                                              const void* tableBlock);

/// Follows each page with layers, each `factor` times smaller than the last and resampled from it
/// with a QUORResamplingMethod, until neither side exceeds `minimum`. The progress callback counts
/// the page and its layers; stopping there leaves a good file, and the encoder usable.
QUOR_API QUORError QUORTiffEncodeOptionsSetPyramidParams(QUOR::TiffEncodeOptions* options,
                                                         uint32_t method, int32_t factor,
                                                         QUOR::QUORDimension minimum);
/// The same with the host's own sizes. They are not copied: keep them until the pages are written.
QUOR_API QUORError QUORTiffEncodeOptionsSetPyramidParamsCustomLayers(
    QUOR::TiffEncodeOptions* options, uint32_t method, uint32_t count,
    const QUOR::QUORDimension* sizes, QUOR::QUORDimension minimum);
/// Replaces the pyramid's method and leaves out its layers. With eQUORTiffCompressionJPEG the
/// pixels that would have been its top are left out too.
QUOR_API QUORError QUORTiffEncodeOptionsDiableLayer(QUOR::TiffEncodeOptions* options,
                                                    uint32_t method);

QUOR_API QUORError QUORLibCreateEncoderForTIFF(QUOR::LibraryInstance* instance,
                                               QUOR::InputOutputStream* stream,
                                               QUOR::TiffEncodeOptions* options,
                                               QUOR::Encoder** encoder);
