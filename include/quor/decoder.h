#pragma once

// Decoding. Create a decoder, ask how its pixel parts lie, allocate a buffer for each and fill
// them. Pointers that a decoder hands out stay its own, and are good until it moves to another
// image or is destroyed. Every pointer argument is required unless said otherwise.

#include "quor/errors.h"
#include "quor/types.h"

/// Recognises the format by the first bytes, rewinds the stream and reads the header. Gives
/// eQUORErrorUnsupportedFormat if no format of the instance fits, and success with a null decoder
/// if the instance has no formats at all.
QUOR_API QUORError QUORLibCreateDecoder(QUOR::LibraryInstance* instance, QUOR::InputStream* stream,
                                        QUOR::DecodeOptions* options, QUOR::Decoder** decoder);

/// Reads the header of the named format from where the stream stands. A format that cannot be read
/// on this system gives success with a null decoder.
QUOR_API QUORError QUORLibCreateDecoderForFormatType(QUOR::LibraryInstance* instance,
                                                     QUOR::InputStream* stream,
                                                     QUOR::DecodeOptions* options,
                                                     QUOR::QUORFormatType format,
                                                     QUOR::Decoder** decoder);
QUOR_API void QUORLibDestroyDecoder(QUOR::Decoder* decoder);

// The image

/// A QUORFormatCode.
QUOR_API QUORError QUORDecoderGetFormatType(QUOR::Decoder* decoder, uint32_t* format);
/// The size after orientation, but before resampling.
QUOR_API QUORError QUORDecoderGetImageSize(QUOR::Decoder* decoder, QUOR::QUORDimension* size);
/// `unit` is a QUORResolutionUnit. `present` may be null; it is 0 if the values are defaults.
/// Formats without a resolution give eQUORErrorNotImplemented.
QUOR_API QUORError QUORDecoderGetImageResolution(QUOR::Decoder* decoder, uint32_t* unit, double* x,
                                                 double* y, uint32_t* present);
/// This and the queries below describe what will be delivered, with the options applied.
QUOR_API QUORError QUORDecoderGetComponentCount(QUOR::Decoder* decoder, uint32_t* count);
/// `index` is a place among the samples of a pixel, as the pixel part's component order gives it.
QUOR_API QUORError QUORDecoderGetComponentInfo(QUOR::Decoder* decoder, uint32_t index,
                                               uint32_t* bitDepth, QUORComponentType* type);
/// Which channel of the colour space a component carries: 0 for red, and so on, and 3 for alpha
/// after three colours. BMP counts `index` as a place among the samples. JPEG counts the colours
/// and then the added alpha wherever that lies, so that both B, G, R, A and A, B, G, R answer 2, 1,
/// 0, 3. The other formats answer the index itself, reversed colours or not: WebP, AVIF and HEIF
/// for any index, the rest below the component count.
QUOR_API QUORError QUORDecoderGetColorInfo(QUOR::Decoder* decoder, uint32_t index,
                                           uint32_t* channel);
QUOR_API QUORError QUORDecoderGetCommonColorBitDepth(QUOR::Decoder* decoder, uint32_t* bitDepth);
/// The depth in the file; some formats count a component, others a pixel.
QUOR_API QUORError QUORDecoderGetSourceBitDepth(QUOR::Decoder* decoder, uint8_t* bitDepth);
/// A QUORColorSpace.
QUOR_API QUORError QUORDecoderGetColorSpace(QUOR::Decoder* decoder, uint32_t* colorSpace);
/// A QUORTransparencyType.
QUOR_API QUORError QUORDecoderGetTransparencyType(QUOR::Decoder* decoder, uint32_t* type);
/// Whether QUORDecodeOptionsSetDirectDecode can reduce this image.
QUOR_API bool QUORDecoderGetDirectDecode(QUOR::Decoder* decoder, QUOR::QUORFormatType format);

// The pixels

/// A QUORPackingType and the number of pixel parts. One of the two pointers may be null.
QUOR_API QUORError QUORDecoderGetPackingInfo(QUOR::Decoder* decoder, uint32_t* packing,
                                             uint32_t* partCount);
/// The fields of the PixelPartInfo that the next fill writes by. It writes nothing beyond
/// `totalBytes`. Ask again after a change of band or image.
QUOR_API QUORError QUORDecoderGetPixelPartInfoBigFilesSupported(
    QUOR::Decoder* decoder, uint32_t part, uint32_t* componentCount,
    const uint32_t** componentOrder, uint32_t* bitsPerPixel, uint64_t* bytesPerRow,
    uint64_t* totalBytes);
/// The same, but gives eQUORErrorLimitExceeded for a part of 4 GiB or more.
QUOR_API QUORError QUORDecoderGetPixelPartInfo(QUOR::Decoder* decoder, uint32_t part,
                                               uint32_t* componentCount,
                                               const uint32_t** componentOrder,
                                               uint32_t* bitsPerPixel, uint32_t* bytesPerRow,
                                               uint32_t* totalBytes);
/// Decodes the image, or its current band, into one buffer for each pixel part. `tile` is
/// eQUORWholeImage, or for an animation the index of a frame; other formats ignore it. After a
/// failure the buffers may be partly written.
QUOR_API QUORError QUORDecoderFillPixelPartBuffers(QUOR::Decoder* decoder, void** buffers,
                                                   uint32_t count, uint32_t tile);

/// Asks for bands of rows of at most `bytes` each; -1 lifts the limit. A decoder that cannot oblige
/// answers eQUORErrorEndOfData.
QUOR_API QUORError QUORDecoderSetMaxTileBufferSize(QUOR::Decoder* decoder, int32_t bytes);
QUOR_API QUORError QUORDecoderSetMaxTileBufferSizeBigFilesSupported(QUOR::Decoder* decoder,
                                                                    uint64_t bytes);
/// Where the next band lies; bands need not come from the top. A null argument gives
/// eQUORErrorFailed here.
QUOR_API QUORError QUORDecoderGetTileInfo(QUOR::Decoder* decoder, QUOR::QUORDimension* size,
                                          QUOR::QUORPoint* origin);
/// Call after each band's fill; `more` is 0 after the last.
QUOR_API QUORError QUORDecoderDecodeNextTile(QUOR::Decoder* decoder, uint32_t* more);
/// Moves to the next frame, page or icon, if there is one. Its size and layout may differ.
QUOR_API QUORError QUORDecoderDecodeNextImage(QUOR::Decoder* decoder, uint8_t* hasNext);

// The palette

/// Whether the file has a palette, also when colours are delivered.
QUOR_API QUORError QUORDecoderHasPalettedComponent(QUOR::Decoder* decoder, uint32_t* hasPalette);
/// The fields of a PaletteInfo.
QUOR_API QUORError QUORDecoderGetPaletteInfo(QUOR::Decoder* decoder, uint32_t* entryCount,
                                             uint32_t* componentsPerEntry, uint32_t* reserved,
                                             const uint32_t** componentDepths,
                                             uint32_t* bitsPerComponent, const void** entries);
/// Which channel a component of a palette entry carries.
QUOR_API QUORError QUORDecoderGetPaletteColorInfo(QUOR::Decoder* decoder, uint32_t index,
                                                  uint32_t* channel);
/// A QUORTransparencyType.
QUOR_API QUORError QUORDecoderGetPaletteTransparencyType(QUOR::Decoder* decoder, uint32_t* type);
/// The transparent entry of a palette of type eQUORTransparencySingleIndex.
QUOR_API QUORError QUORDecoderGetPaletteFullyTransparentValue(QUOR::Decoder* decoder,
                                                              uint32_t* index);
/// Always eQUORNoIndex.
QUOR_API QUORError QUORDecoderGetGlobalTransparencyIndex(QUOR::Decoder* decoder, uint32_t* index);

// Metadata. A block that the file lacks comes as null and 0.

QUOR_API QUORError QUORDecoderGetICCProfile(QUOR::Decoder* decoder, const uint8_t** data,
                                            uint32_t* size);
QUOR_API QUORError QUORDecoderGetXMPData(QUOR::Decoder* decoder, const uint8_t** data,
                                         uint32_t* size);
QUOR_API QUORError QUORDecoderGetIPTCData(QUOR::Decoder* decoder, const uint8_t** data,
                                          uint32_t* size);
QUOR_API QUORError QUORDecoderGetEXIF_1_Data(QUOR::Decoder* decoder, const uint8_t** data,
                                             uint32_t* size);
QUOR_API QUORError QUORDecoderGetEXIF_3_Data(QUOR::Decoder* decoder, const uint8_t** data,
                                             uint32_t* size);

/// A format's own values and blobs; the keys are in the format's header.
QUOR_API QUORError QUORDecoderGetMetaDataIntegerValue(QUOR::Decoder* decoder,
                                                      QUOR::QUORFormatType format, uint32_t key,
                                                      uint32_t* value, uint32_t* found);
QUOR_API QUORError QUORDecoderGetMetaDataBlob(QUOR::Decoder* decoder, QUOR::QUORFormatType format,
                                              uint32_t key, const uint8_t** data, uint32_t* size,
                                              uint32_t* found);
QUOR_API QUORError QUORDecoderGetMetaDataBlobAtIndex(QUOR::Decoder* decoder,
                                                     QUOR::QUORFormatType format, uint32_t key,
                                                     uint32_t index, const uint8_t** data,
                                                     uint32_t* size, uint32_t* found);
/// Writes the next portion of a blob into the host's buffer, whose size must not be 0. Call again
/// while `more` is non-zero; the call that clears it writes nothing.
QUOR_API QUORError QUORDecoderGetMetaDataBlobClientBuffer(QUOR::Decoder* decoder,
                                                          QUOR::QUORFormatType format, uint32_t key,
                                                          uint32_t index, void* buffer,
                                                          uint32_t bufferSize, uint32_t* written,
                                                          uint32_t* more);
