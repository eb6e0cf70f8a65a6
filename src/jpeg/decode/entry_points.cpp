/*
 * Gives the C++ decoder classes a C interface. Creation wraps a JPEGDecoder, or a
 * JPEGScaledDecoder when the divisors call for resampling, in a handle; the other functions that
 * take the handle forward to that object until GXJPEGDecoderDestroy frees both. The forwarding
 * bodies run inside Call or CallAllocating, whose result is the returned GXJPEGError, so work that
 * can fail belongs in the lambda. Pointers that a body uses unconditionally are listed in the
 * braces, while optional ones are left out and are tested or passed on as they are.
 */
#include "jpeg/decode/scaled_decoder.h"
#include "jpeg/gxjpeg.h"

using namespace GXJPEG::Impl;

struct GXJPEGDecoder : JPEGAllocator {
  // Holds either class through a pointer to JPEGDecoder, whose destructor must therefore be
  // virtual for a JPEGScaledDecoder to be destroyed in full.
  std::unique_ptr<JPEGDecoder> object;
};

namespace {

GXJPEGDecodeMode RequireModeOfPair(uint16_t h, uint16_t v) {
  const std::optional<GXJPEGDecodeMode> mode = ModeOfPair(h, v);
  // Has to come before the dereference: a pair without a mode leaves the optional empty.
  Require(mode.has_value(), eGXJPEGErrorInvalidArgument);
  return *mode;
}

bool NeedsResampling(const GXJPEGDecodeParameters& parameters) {
  // Divisors of 1 and of kBlockSide stay with the plain decoder; others, such as 3, need the
  // scaled one.
  return !HasDivisors(parameters, 1) && !HasDivisors(parameters, kBlockSide);
}

GXJPEGDecoder* Create(JPEGStreamReader stream, DecoderSettings settings) {
  auto handle = std::make_unique<GXJPEGDecoder>();
  if (NeedsResampling(settings.parameters)) {
    // Replaces the caller's mode, since GXJPEGDecoderCreate can pass any mode together with
    // resampling divisors.
    settings.mode = eGXJPEGDecodePixels;
    handle->object = std::make_unique<JPEGScaledDecoder>(std::move(stream), settings);
  } else {
    handle->object = std::make_unique<JPEGDecoder>(std::move(stream), settings);
  }
  // Up to here the unique_ptr frees the handle if a decoder's constructor throws. From here on the
  // caller owns it, and gives it back through GXJPEGDecoderDestroy.
  return handle.release();
}

}  // namespace

GXJPEGError GXJPEGDecoderInitParameters(GXJPEGDecodeParameters* parameters) {
  if (parameters == nullptr) return eGXJPEGErrorInvalidArgument;
  // Divisors of 1 make NeedsResampling false, so untouched defaults lead to a plain JPEGDecoder.
  parameters->horizontalDivisor = 1;
  parameters->verticalDivisor = 1;
  parameters->tablesSource = nullptr;
  return eGXJPEGErrorNone;
}

GXJPEGError GXJPEGDecoderCreate(const GXJPEGInputCallbacks* input,
                                const GXJPEGDecodeParameters* parameters, uint8_t tolerateWarnings,
                                const GXJPEGWarningCallback* warnings, GXJPEGDecoder** decoder,
                                GXJPEGDecodeMode mode) {
  // The assignment happens after Create has returned, so an exception leaves the caller's pointer
  // as it was. The tolerance flag is inverted: 0 becomes true, and other values become false.
  return CallAllocating({input, parameters, decoder}, [&] {
    *decoder = Create(JPEGStreamReader(*input), {*parameters, !tolerateWarnings, warnings, mode});
  });
}

GXJPEGError GXJPEGDecoderCreateFromMemory(const GXJPEGMemoryBuffer* input,
                                          const GXJPEGDecodeParameters* parameters,
                                          uint8_t tolerateWarnings,
                                          const GXJPEGWarningCallback* warnings,
                                          GXJPEGDecoder** decoder) {
  return GXJPEGDecoderCreateFromMemoryReduced(input, parameters, tolerateWarnings, warnings,
                                              decoder, 1, 1);
}

GXJPEGError GXJPEGDecoderCreateFromMemoryReduced(const GXJPEGMemoryBuffer* input,
                                                 const GXJPEGDecodeParameters* parameters,
                                                 uint8_t tolerateWarnings,
                                                 const GXJPEGWarningCallback* warnings,
                                                 GXJPEGDecoder** decoder, uint16_t h, uint16_t v) {
  return CallAllocating({input, parameters, decoder}, [&] {
    const GXJPEGDecodeMode mode = RequireModeOfPair(h, v);
    // Create would silently replace a reduced mode with eGXJPEGDecodePixels if the divisors called
    // for resampling, so the combination is refused before a decoder is made.
    Require(mode == eGXJPEGDecodePixels || !NeedsResampling(*parameters),
            eGXJPEGErrorInvalidArgument);
    *decoder = Create(JPEGStreamReader(ByteView(input->data, input->size)),
                      {*parameters, !tolerateWarnings, warnings, mode});
  });
}

GXJPEGError GXJPEGDecoderGetOptions(GXJPEGDecoder* decoder, GXJPEGDecodeOptions* options) {
  return Call({decoder, options}, [&] { *options = decoder->object->GetOptions(); });
}

GXJPEGError GXJPEGDecoderSetOptions(GXJPEGDecoder* decoder, const GXJPEGDecodeOptions* options) {
  return Call({decoder, options}, [&] { decoder->object->SetOptions(*options); });
}

GXJPEGError GXJPEGDecoderSetOutputColorFormat(GXJPEGDecoder* decoder, GXJPEGColorFormat format) {
  return Call({decoder}, [&] { decoder->object->SetOutputColorFormat(format); });
}

GXJPEGError GXJPEGDecoderSetOutputOption(GXJPEGDecoder* decoder, GXJPEGUpsamplingFilter filter) {
  return Call({decoder}, [&] { decoder->object->SetOutputOption(filter); });
}

GXJPEGError GXJPEGDecoderReadHeader(GXJPEGDecoder* decoder, const GXJPEGMarkerCallbacks* markers,
                                    GXJPEGImageDescription* image) {
  return GXJPEGDecoderReadHeaderWithTables(decoder, markers, image, nullptr);
}

GXJPEGError GXJPEGDecoderReadHeaderWithTables(GXJPEGDecoder* decoder,
                                              const GXJPEGMarkerCallbacks* markers,
                                              GXJPEGImageDescription* image,
                                              GXJPEGTableInfo* tables) {
  // The tables pointer is not listed in the braces because GXJPEGDecoderReadHeader passes null for
  // it. The description is written only once the read has returned.
  return Call({decoder, image}, [&] { *image = decoder->object->ReadHeader(markers, tables); });
}

GXJPEGError GXJPEGDecoderGetSamplePrecision(GXJPEGDecoder* decoder, uint8_t* precision) {
  return Call({decoder, precision}, [&] { *precision = decoder->object->GetSamplePrecision(); });
}

GXJPEGError GXJPEGDecoderCanDecodeDirect(GXJPEGDecoder* decoder, uint8_t* answer) {
  return Call({decoder, answer}, [&] { *answer = decoder->object->CanDecodeDirect(); });
}

GXJPEGError GXJPEGDecoderDecodeToBuffer(GXJPEGDecoder* decoder, GXJPEGColorFormat format,
                                        const GXJPEGPlaneDescriptor* planes) {
  return GXJPEGDecoderDecodeToReducedBuffer(decoder, format, planes, 1, 1);
}

GXJPEGError GXJPEGDecoderDecodeToReducedBuffer(GXJPEGDecoder* decoder, GXJPEGColorFormat format,
                                               const GXJPEGPlaneDescriptor* planes, uint16_t h,
                                               uint16_t v) {
  return CallAllocating({decoder, planes}, [&] {
    const GXJPEGDecodeMode reduction = RequireModeOfPair(h, v);
    // A pair can have a mode and still be refused here, before the object is asked to decode.
    Require(reduction != eGXJPEGDecodeEighth, eGXJPEGErrorInvalidArgument);
    decoder->object->Decode(format, *planes, Scale::OfMode(reduction));
  });
}

GXJPEGError GXJPEGDecoderGetImageSize(GXJPEGDecoder* decoder, GXJPEGBandRectangle* band) {
  return Call({decoder}, [&] {
    // With a null band the object is not asked at all, so the call reports nothing about the
    // image.
    if (band != nullptr) *band = decoder->object->GetImageSize();
  });
}

GXJPEGError GXJPEGDecoderHasMoreRows(GXJPEGDecoder* decoder, uint8_t* answer) {
  return Call({decoder}, [&] {
    // Asked even if the answer is not wanted, so that an error raised here still reaches the
    // caller.
    const bool hasMore = decoder->object->HasMoreRows();
    if (answer != nullptr) *answer = hasMore;
  });
}

GXJPEGError GXJPEGDecoderDecodeRows(GXJPEGDecoder* decoder, const GXJPEGPlaneDescriptor* planes) {
  return Call({decoder, planes}, [&] { decoder->object->DecodeRows(*planes); });
}

GXJPEGError GXJPEGDecoderDecodeRowsToPlanes(GXJPEGDecoder* decoder,
                                            const GXJPEGPlaneDescriptor* planes,
                                            uint32_t rowCount) {
  return Call({decoder, planes}, [&] { decoder->object->DecodeRowsToPlanes(*planes, rowCount); });
}

GXJPEGError GXJPEGDecoderDestroy(GXJPEGDecoder* decoder) {
  // Deleting null does nothing, so a null handle also yields eGXJPEGErrorNone.
  delete decoder;
  return eGXJPEGErrorNone;
}
