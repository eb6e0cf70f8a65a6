#pragma once

// The JPEG engine's only door. No entry point lets an exception out: each answers with a
// GXJPEGError. A handle is used by one thread at a time, and its tasks have all finished when a
// call returns.

#include "jpeg/decode/records.h"
#include "jpeg/decode/scale.h"
#include "jpeg/encode/records.h"
#include "jpeg/records.h"
#include "jpeg/syntax.h"

// Installs the allocator, once for the process; later calls change nothing. It comes before any
// other entry point.
GXJPEGError GXJPEGInitialize(const GXJPEGAllocatorHooks* hooks);

// Decoding

// A decoder reads one image, once: in one call, or band by band. A fault in the stream is final,
// and every later attempt to decode answers with it. Planes that are too few for the colour format,
// and a format that the frame cannot give, are answered with eGXJPEGErrorInvalidArgument.
struct GXJPEGDecoder;

// Sets the divisors to 1 and removes the tables source.
GXJPEGError GXJPEGDecoderInitParameters(GXJPEGDecodeParameters* parameters);
// Unless warnings are tolerated, the first damage ends the decode. `warnings` may be null.
GXJPEGError GXJPEGDecoderCreate(const GXJPEGInputCallbacks* input,
                                const GXJPEGDecodeParameters* parameters, uint8_t tolerateWarnings,
                                const GXJPEGWarningCallback* warnings, GXJPEGDecoder** decoder,
                                GXJPEGDecodeMode mode);
GXJPEGError GXJPEGDecoderCreateFromMemory(const GXJPEGMemoryBuffer* input,
                                          const GXJPEGDecodeParameters* parameters,
                                          uint8_t tolerateWarnings,
                                          const GXJPEGWarningCallback* warnings,
                                          GXJPEGDecoder** decoder);
// The pair names a mode: (1, 1) pixels, (2, 2) half, (4, 4) quarter, (8, 8) eighth and (3, 4) three
// quarters.
GXJPEGError GXJPEGDecoderCreateFromMemoryReduced(const GXJPEGMemoryBuffer* input,
                                                 const GXJPEGDecodeParameters* parameters,
                                                 uint8_t tolerateWarnings,
                                                 const GXJPEGWarningCallback* warnings,
                                                 GXJPEGDecoder** decoder, uint16_t h, uint16_t v);
GXJPEGError GXJPEGDecoderGetOptions(GXJPEGDecoder* decoder, GXJPEGDecodeOptions* options);
// The options in force when the first band is asked about, or decoded, hold for the whole image.
GXJPEGError GXJPEGDecoderSetOptions(GXJPEGDecoder* decoder, const GXJPEGDecodeOptions* options);
// Reading the header sets the frame's default format, unless the native one has been chosen.
GXJPEGError GXJPEGDecoderSetOutputColorFormat(GXJPEGDecoder* decoder, GXJPEGColorFormat format);
GXJPEGError GXJPEGDecoderSetOutputOption(GXJPEGDecoder* decoder, GXJPEGUpsamplingFilter filter);

// Reads up to the first scan. `markers` and `tables` may be null.
GXJPEGError GXJPEGDecoderReadHeader(GXJPEGDecoder* decoder, const GXJPEGMarkerCallbacks* markers,
                                    GXJPEGImageDescription* image);
GXJPEGError GXJPEGDecoderReadHeaderWithTables(GXJPEGDecoder* decoder,
                                              const GXJPEGMarkerCallbacks* markers,
                                              GXJPEGImageDescription* image,
                                              GXJPEGTableInfo* tables);
GXJPEGError GXJPEGDecoderGetSamplePrecision(GXJPEGDecoder* decoder, uint8_t* precision);
// Whether the frame is sequential, with a first component sampled 1 x 1 or 2 x 2 and the next two
// 1 x 1, and the colour format is RGB, grey or CMYK.
GXJPEGError GXJPEGDecoderCanDecodeDirect(GXJPEGDecoder* decoder, uint8_t* answer);

GXJPEGError GXJPEGDecoderDecodeToBuffer(GXJPEGDecoder* decoder, GXJPEGColorFormat format,
                                        const GXJPEGPlaneDescriptor* planes);
// For the reduced modes; the pair must name the decoder's own.
GXJPEGError GXJPEGDecoderDecodeToReducedBuffer(GXJPEGDecoder* decoder, GXJPEGColorFormat format,
                                               const GXJPEGPlaneDescriptor* planes, uint16_t h,
                                               uint16_t v);

// The next band; after a failure, its top is the number of rows that were completed. A frame of
// several scans is a single band.
GXJPEGError GXJPEGDecoderGetImageSize(GXJPEGDecoder* decoder, GXJPEGBandRectangle* band);
GXJPEGError GXJPEGDecoderHasMoreRows(GXJPEGDecoder* decoder, uint8_t* answer);
// Decodes the next band, whose first row goes where the planes point.
GXJPEGError GXJPEGDecoderDecodeRows(GXJPEGDecoder* decoder, const GXJPEGPlaneDescriptor* planes);
// The same for several bands, which lets the threads overlap them. `rowCount` is a whole number of
// bands, or at least the rest of the image.
GXJPEGError GXJPEGDecoderDecodeRowsToPlanes(GXJPEGDecoder* decoder,
                                            const GXJPEGPlaneDescriptor* planes, uint32_t rowCount);
GXJPEGError GXJPEGDecoderDestroy(GXJPEGDecoder* decoder);

// Encoding

// An encoder writes one stream: from a buffer in one call, or by BeginEncode and EncodeRows. Once
// the stream is complete, or a failure has left it unfit to continue, those calls answer
// eGXJPEGErrorWriteFailed.
struct GXJPEGEncoder;

// Sets the default level and clears the rest.
GXJPEGError GXJPEGEncoderInitParameters(GXJPEGEncodeParameters* parameters);
GXJPEGError GXJPEGEncoderCreate(const GXJPEGOutputCallbacks* callbacks,
                                const GXJPEGEncodeParameters* parameters, GXJPEGEncoder** encoder,
                                GXJPEGInputKind inputKind);
GXJPEGError GXJPEGEncoderGetOptions(GXJPEGEncoder* encoder, GXJPEGEncodeOptions* options);
// The options in force when the encode begins hold for all of it.
GXJPEGError GXJPEGEncoderSetOptions(GXJPEGEncoder* encoder, const GXJPEGEncodeOptions* options);
// Only before the first rows. An APP14 segment takes the place of the engine's own.
GXJPEGError GXJPEGEncoderWriteApplicationData(GXJPEGEncoder* encoder, GXJPEGApplicationData data);
GXJPEGError GXJPEGEncoderEncodeFromBuffer(GXJPEGEncoder* encoder,
                                          const GXJPEGImageDescription* image,
                                          const GXJPEGPlaneDescriptor* pixels);
GXJPEGError GXJPEGEncoderBeginEncode(GXJPEGEncoder* encoder, const GXJPEGImageDescription* image);
// Takes the next rows, any number of them; the last row completes the stream. The fast transform
// needs the whole image, so here it gives way to the band-task method.
GXJPEGError GXJPEGEncoderEncodeRows(GXJPEGEncoder* encoder, GXJPEGBandPosition band,
                                    const GXJPEGPlaneDescriptor* rows);
GXJPEGError GXJPEGEncoderDestroy(GXJPEGEncoder* encoder);
