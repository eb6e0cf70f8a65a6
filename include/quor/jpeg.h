#pragma once

// JPEG. The keys below go with the format code eQUORFormatJPEG.

#include <cstdint>

// Decoding

/// Keys of QUORDecodeOptionsSetIntValue. The value 1 switches each on.
enum QUORJpegDecodeKey : uint32_t {
  /// Delivers DCT coefficients in place of pixels: signed 16-bit values in the machine's byte
  /// order,
  /// as they are coded, before dequantisation. Needs planar packing and no resampling.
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
  eQUORDirectDecodeEighth =
      8,  ///< One pixel for each block, the padding of the last MCUs included.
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
  eQUORJpegValueUntransformed =
      3,                         ///< 1 if an APP14 segment says that RGB or CMYK is stored as is.
  eQUORJpegValueFrameType = 4,   ///< A QUORJpegFrameType.
  eQUORJpegValueSubsampled = 5,  ///< 1 if any sampling factor is not 1.
};

enum QUORJpegFrameType : uint32_t {
  eQUORJpegFrameBaseline = 1,
  eQUORJpegFrameExtended = 2,
  eQUORJpegFrameProgressive = 3,
};
