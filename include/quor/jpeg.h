#pragma once

// JPEG. The keys below go with the format code eQUORFormatJPEG.

#include <cstdint>

#include "quor/errors.h"
#include "quor/types.h"

// Decoding
//
// A file whose data ends early fails the fill with eQUORErrorEndOfData, unless it lacks nothing but
// its end marker, or it is progressive and the cut falls after the first DC scan of every
// component: then it is what the scans before the cut make of it. With
// QUORDecodeOptionsSetNoDecodeErrors the fill succeeds instead, and what the data does not reach is
// cleared: the rest of the MCU row in which a sequential frame's data ends comes out grey, and the
// rows below are zero.

/// Keys of QUORDecodeOptionsSetIntValue. The value 1 switches each on.
enum QUORJpegDecodeKey : uint32_t {
  /// Delivers DCT coefficients in place of pixels: signed 16-bit values in the machine's byte
  /// order, as they are coded, before dequantisation. Needs planar packing and no resampling
  /// method, which QUORDecodeOptionsSetDirectDecode also sets.
  ///
  /// A plane is a row-major sequence of MCUs. Each has maxH x maxV slots of 64 values, of which a
  /// component fills the first H x V with its blocks, row by row; the others are zero.
  eQUORJpegDecodeCoefficients = 0,
  /// For a target of at most an eighth on both sides, resamples from the eighth-size image.
  eQUORJpegDecodeFastReduction = 1,
};

/// Values of QUORDecodeOptionsSetDirectDecode: reductions made by a smaller inverse DCT. Without a
/// target size the reduced image is delivered; with one, it is what the resampler starts from.
///
/// A half, a quarter and three quarters round each side down, and need a file for which
/// QUORDecoderGetDirectDecode answers true; creation fails with eQUORErrorNotSupported otherwise.
enum QUORDirectDecode : uint8_t {
  eQUORDirectDecodeOff = 0,
  eQUORDirectDecodeFull = 1,
  eQUORDirectDecodeHalf = 2,
  eQUORDirectDecodeQuarter = 4,
  eQUORDirectDecodeThreeQuarters = 6,
  /// One pixel for each block, the padding of the last MCUs included.
  eQUORDirectDecodeEighth = 8,
};

/// Keys of QUORDecoderGetMetaDataBlob.
enum QUORJpegBlobKey : uint32_t {
  /// The table block of 2716 bytes, which begins with the quantisation tables and the sampling.
  eQUORJpegBlobTables = 0,
  eQUORJpegBlobQuantization = 1,  ///< The same block.
  eQUORJpegBlobHuffman = 2,       ///< Its 2186 bytes of Huffman tables.
};

/// Keys of QUORDecoderGetMetaDataIntegerValue.
enum QUORJpegValueKey : uint32_t {
  /// 1 if an APP14 segment says that RGB or CMYK is stored as is.
  eQUORJpegValueUntransformed = 3,
  eQUORJpegValueFrameType = 4,   ///< A QUORJpegFrameType.
  eQUORJpegValueSubsampled = 5,  ///< 1 if any sampling factor is not 1.
};

enum QUORJpegFrameType : uint32_t {
  eQUORJpegFrameBaseline = 1,
  eQUORJpegFrameExtended = 2,
  eQUORJpegFrameProgressive = 3,
};

// Encoding
//
// Set the size (at most 65535 a side, but libjpeg-turbo refuses files wider or higher than 65500)
// and the colour space: grey, RGB, CMYK or inverted CMYK, with 8 bits a sample. Metadata is written
// as it is set, so it must come before the pixels; later it gives eQUORErrorWriteFailed, and data
// too large for its segment eQUORErrorInvalidValue. Only a whole interleaved image is resampled. A
// write that fails gives the code of the host's callback, or eQUORErrorWriteFailed where it took
// fewer bytes than it was given.

namespace QUOR {
namespace Impl {
class JpegEncodeOptions;
}
using Impl::JpegEncodeOptions;
}  // namespace QUOR

/// Every number from 0 to 12 is a level; up to 6, colour is halved in both directions. An unknown
/// level means the default.
enum QUORJpegQualityLevel : uint32_t {
  eQUORJpegQualityCoarsest = 0,
  eQUORJpegQualityDefault = 8,
  eQUORJpegQualityFinest = 12,
  /// Tables measured from the image. Creation gives eQUORErrorNotSupported unless the method is
  /// eQUORJpegMethodSingleThread.
  eQUORJpegQualityTunedLow = 401,
  eQUORJpegQualityTunedMedium = 402,
  eQUORJpegQualityTunedHigh = 403,
};

/// Where a sequential file's Huffman tables come from. The first two take only whole images:
/// QUOREncoderWriteHeader gives eQUORErrorNotImplemented. An unknown method acts as the last.
enum QUORJpegEncodeMethod : uint32_t {
  eQUORJpegMethodDefault = 0,        ///< The fast transform.
  eQUORJpegMethodFastTransform = 1,  ///< From a tenth of the image; on all processors.
  eQUORJpegMethodSingleThread = 2,   ///< From all of it: the smallest file.
  eQUORJpegMethodBandTasks = 3,      ///< Built in: the fastest; on all processors.
};

/// A progressive file always gets the best Huffman tables, on one thread. An unknown mode means the
/// default.
enum QUORJpegEncodeMode : uint32_t {
  eQUORJpegModeDefault = 0,  ///< Baseline.
  eQUORJpegModeBaseline = 1,
  eQUORJpegModeExtended = 2,     ///< Sequential, with Huffman tables for each component.
  eQUORJpegModeProgressive = 3,  ///< In two bands.
  eQUORJpegModeProgressiveTwoBands = 4,
  eQUORJpegModeProgressiveRefinedOnce = 5,  ///< Two bands, then the last bit of each coefficient.
  eQUORJpegModeProgressiveFourBands = 6,
  eQUORJpegModeProgressiveRefinedTwice = 7,
};

/// The 526 bytes of custom tables. A decoder's blob eQUORJpegBlobTables begins with them.
struct QUORJpegQuantization {
  uint16_t tables[4][64];         ///< In zigzag order; 1 to 255.
  uint8_t horizontalSampling[4];  ///< By component; 1 or 2.
  uint8_t verticalSampling[4];
  uint8_t tableSelector[4];
  uint8_t componentCount;  ///< Only so many tables, factors and selectors are read.
  uint8_t unused;
};

QUOR_API QUORError QUORLibCreateJpegEncodeOptions(QUOR::LibraryInstance* instance,
                                                  QUOR::JpegEncodeOptions** options);
QUOR_API void QUORLibDestroyJpegEncodeOptions(QUOR::JpegEncodeOptions* options);

/// A QUORPackingType. Planar pixels come in a buffer for each component, all laid out alike.
QUOR_API QUORError QUORJpegEncodeOptionsSetPackingType(QUOR::JpegEncodeOptions* options,
                                                       uint32_t packing);

// Four ways to choose the quality, of which the last one called holds.

/// A QUORJpegQualityLevel.
QUOR_API QUORError QUORJpegEncodeOptionsSetQualityLevel(QUOR::JpegEncodeOptions* options,
                                                        uint32_t level);
/// Copies a QUORJpegQuantization, which need not be aligned. If it does not suit the image, the
/// write gives eQUORErrorInvalidArgument.
QUOR_API QUORError QUORJpegEncodeOptionsSetCustomQuality(QUOR::JpegEncodeOptions* options,
                                                         const void* block);
/// 0 to 10, the finest.
QUOR_API QUORError QUORJpegEncodeOptionsSetVXQuality(QUOR::JpegEncodeOptions* options,
                                                     uint8_t level);
/// 0 to 100, the finest. A higher level is refused when the encoder is created.
QUOR_API QUORError QUORJpegEncodeOptionsSetPost4NetQuality(QUOR::JpegEncodeOptions* options,
                                                           uint8_t level);

/// A QUORJpegEncodeMethod.
QUOR_API QUORError QUORJpegEncodeOptionsSetEncodeMethod(QUOR::JpegEncodeOptions* options,
                                                        uint32_t method);
/// A QUORJpegEncodeMode.
QUOR_API QUORError QUORJpegEncodeOptionsSetEncodeMode(QUOR::JpegEncodeOptions* options,
                                                      uint32_t mode);
/// At levels 0 to 11, drops faint fine detail for a smaller file. The two scales always do.
QUOR_API QUORError QUORJpegEncodeOptionsSetUseClipping(QUOR::JpegEncodeOptions* options,
                                                       uint8_t useClipping);

QUOR_API QUORError QUORLibCreateEncoderForJPEG(QUOR::LibraryInstance* instance,
                                               QUOR::OutputStream* stream,
                                               QUOR::JpegEncodeOptions* options,
                                               QUOR::Encoder** encoder);
