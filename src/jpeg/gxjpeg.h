#pragma once

// The JPEG engine's only door. No entry point lets an exception out: each answers with a
// GXJPEGError. A handle is used by one thread at a time, and its tasks have all finished when a
// call returns.

#include "jpeg/encode/records.h"
#include "jpeg/records.h"

// Installs the allocator, once for the process; later calls change nothing. It comes before any
// other entry point.
GXJPEGError GXJPEGInitialize(const GXJPEGAllocatorHooks* hooks);

// Decoding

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
