#pragma once

// Encoding. Create an encoder with its format's function, describe the image, then hand over the
// pixels, which are only ever read. The format's options may be destroyed once the encoder exists;
// the stream must outlive it. A setter that a format has no use for gives eQUORErrorNotImplemented.

#include "quor/errors.h"
#include "quor/types.h"

namespace QUOR {

struct QUOR_VISIBLE QUORProgressCallback {
  QUOR_CONSTRUCTOR constexpr QUORProgressCallback() {}
  QUOR_VALUE_CLASS(QUORProgressCallback);
  static const uint32_t mVersion;

  /// Answering false stops the encoder: the file stays unfinished, and further writes give
  /// eQUORErrorInvalidState.
  bool (*progress)(void* context, uint32_t done, uint32_t total) = nullptr;
};

}  // namespace QUOR

QUOR_API void QUORLibDestroyEncoder(QUOR::Encoder* encoder);

/// A QUORFormatCode.
QUOR_API QUORError QUOREncoderGetFormatType(QUOR::Encoder* encoder, uint32_t* format);
/// Every encoder accepts a callback, but not every format calls it.
QUOR_API QUORError QUOREncoderRegisterProgressCallback(QUOR::Encoder* encoder,
                                                       QUOR::QUORProgressCallback callback,
                                                       void* context);

// The image

/// The size of the pixels that the host hands over.
QUOR_API QUORError QUOREncoderSetImageSize(QUOR::Encoder* encoder, QUOR::QUORDimension size);
/// JPEG, PNG and RAW: resample a whole image to `target` with a QUORResamplingMethod.
QUOR_API QUORError QUOREncoderSetImageResampling(QUOR::Encoder* encoder, uint32_t method,
                                                 QUOR::QUORDimension target);
QUOR_API QUORError QUOREncoderSetCommonColorBitDepth(QUOR::Encoder* encoder, uint32_t bitDepth);
/// Takes a QUORColorSpace.
QUOR_API QUORError QUOREncoderSetColorSpace(QUOR::Encoder* encoder, uint32_t colorSpace);
/// Takes a QUORTransparencyType.
QUOR_API QUORError QUOREncoderSetTransparencyType(QUOR::Encoder* encoder, uint32_t type);
/// `unit` is a QUORResolutionUnit.
QUOR_API QUORError QUOREncoderSetImageResolution(QUOR::Encoder* encoder, int32_t unit, double x,
                                                 double y);

/// The fields of a PaletteInfo. Keep the entries until the pixels have been written.
QUOR_API QUORError QUOREncoderSetPaletteInfo(QUOR::Encoder* encoder, uint32_t entryCount,
                                             uint32_t componentsPerEntry, uint32_t reserved,
                                             const uint32_t* componentDepths,
                                             uint32_t bitsPerComponent, const void* entries);
/// Takes eQUORTransparencySingleIndex.
QUOR_API QUORError QUOREncoderSetPaletteTransparencyType(QUOR::Encoder* encoder, uint32_t type);
QUOR_API QUORError QUOREncoderSetPaletteFullyTransparentIndex(QUOR::Encoder* encoder,
                                                              uint32_t index);

/// The fields of the PixelPartInfo of the host's buffer; the order is copied. A write reads no more
/// than `totalBytes`, which must hold (height - 1) x `bytesPerRow` bytes and the last row's pixels
/// at the size in force at that write, and a band's rows at a band's write: else the write gives
/// eQUORErrorInvalidArgument, as it does for rows shorter than their pixels. Every encoder needs
/// this description before the pixels (a TIFF's coefficient planes aside): a write without one
/// gives eQUORErrorInvalidState.
QUOR_API QUORError QUOREncoderSetPixelPartInfoBigFilesSupported(
    QUOR::Encoder* encoder, uint32_t part, uint32_t componentCount, const uint32_t* componentOrder,
    uint32_t bitsPerPixel, uint64_t bytesPerRow, uint64_t totalBytes);
QUOR_API QUORError QUOREncoderSetPixelPartInfo(QUOR::Encoder* encoder, uint32_t part,
                                               uint32_t componentCount,
                                               const uint32_t* componentOrder,
                                               uint32_t bitsPerPixel, uint32_t bytesPerRow,
                                               uint32_t totalBytes);
/// TIFF and PDF: the next write brings only this band. `flag` is a QUORTiffBandContent; 0 for PDF.
QUOR_API QUORError QUOREncoderSetTileInfo(QUOR::Encoder* encoder, QUOR::QUORDimension size,
                                          QUOR::QUORPoint origin, uint8_t flag);

// Metadata, to be set before the pixels. `data` may be null only with a size of 0, which a profile
// cannot have.

QUOR_API QUORError QUOREncoderSetICCProfile(QUOR::Encoder* encoder, const uint8_t* data,
                                            int32_t size);
QUOR_API QUORError QUOREncoderSetXMPData(QUOR::Encoder* encoder, const uint8_t* data, int32_t size);
QUOR_API QUORError QUOREncoderSetIPTCData(QUOR::Encoder* encoder, const uint8_t* data,
                                          int32_t size);
QUOR_API QUORError QUOREncoderSetEXIF_1_Data(QUOR::Encoder* encoder, const uint8_t* data,
                                             int32_t size);
QUOR_API QUORError QUOREncoderSetEXIF_3_Data(QUOR::Encoder* encoder, const uint8_t* data,
                                             int32_t size);

/// A format's own values and blobs; the keys are in the format's header.
QUOR_API QUORError QUOREncoderSetMetaDataIntegerValue(QUOR::Encoder* encoder,
                                                      QUOR::QUORFormatType format, uint32_t key,
                                                      uint32_t value);
QUOR_API QUORError QUOREncoderSetMetaDataBlob(QUOR::Encoder* encoder, QUOR::QUORFormatType format,
                                              uint32_t key, const uint8_t* data, uint32_t size);

/// PNG only: adds a chunk with the four-letter `name`, which the PNG standard leaves to private
/// use only if its first two letters are lowercase and its third uppercase; any other name, such
/// as that of a critical chunk or of one that the standard defines, gives
/// eQUORErrorInvalidArgument. The first `prefixSize` bytes of the data are stored as they are, and
/// the rest deflated at zlib's `level`.
QUOR_API QUORError QUORWritePrivateChunk(QUOR::Encoder* encoder, const char* name,
                                         uint8_t prefixSize, uint32_t level, uint32_t size,
                                         const uint8_t* data);

// The pixels

/// Encodes one image from a buffer for each pixel part.
QUOR_API QUORError QUOREncoderWritePixelPartBuffers(QUOR::Encoder* encoder, const void** buffers,
                                                    uint32_t count);
/// Call between the frames or pages of a file.
QUOR_API QUORError QUOREncoderEncodeNextImage(QUOR::Encoder* encoder);

/// PNG and JPEG in bands: write the header, then the rows from the top, then finish. Other formats
/// give eQUORErrorNotSupported. Rows before the header give eQUORErrorInvalidState, and so does
/// finishing a PNG or JPEG file that is not complete, or was never begun.
QUOR_API QUORError QUOREncoderWriteHeader(QUOR::Encoder* encoder);
/// Mind the order: JPEG takes (first row, row count), but PNG takes (row count, first row).
QUOR_API QUORError QUOREncoderEncodeNRows(QUOR::Encoder* encoder, const void** buffers,
                                          uint32_t count, uint32_t first, uint32_t second);
/// Also completes a WebP animation, and a TIFF or GIF file: of those, the last bytes are written
/// here, and only this call can report a failure to write them. Destroying the encoder without it
/// completes such a file as well, but tells nobody if that fails. Finishing a file that has no
/// image yet, or was finished already, gives eQUORErrorInvalidState, and so do later writes.
QUOR_API QUORError QUOREncoderFinishEncoding(QUOR::Encoder* encoder);
