/*
 * Wraps the C++ encoder in free functions that answer with an error code. Those that enter the
 * encoder's constructor or methods hand Call or CallAllocating the pointers that the lambda will
 * dereference, along with the lambda itself. A handle lives from GXJPEGEncoderCreate to
 * GXJPEGEncoderDestroy; in between, pixels go in whole through GXJPEGEncoderEncodeFromBuffer, or
 * in bands through GXJPEGEncoderEncodeRows after GXJPEGEncoderBeginEncode.
 */
#include <cstring>

#include "jpeg/encode/encoder.h"
#include "jpeg/exception.h"
#include "jpeg/gxjpeg.h"

using namespace GXJPEG::Impl;

// Completes the public handle type with nothing but inherited constructors, so a handle is the
// encoder itself and needs no cast.
struct GXJPEGEncoder final : JPEGEncoder {
  using JPEGEncoder::JPEGEncoder;
};

GXJPEGError GXJPEGEncoderInitParameters(GXJPEGEncodeParameters* parameters) {
  if (parameters == nullptr) return eGXJPEGErrorInvalidArgument;
  // Clearing comes first, because it would wipe the quality level too.
  std::memset(parameters, 0, sizeof *parameters);
  parameters->qualityLevel = eGXJPEGQualityDefault;
  return eGXJPEGErrorNone;
}

GXJPEGError GXJPEGEncoderCreate(const GXJPEGOutputCallbacks* callbacks,
                                const GXJPEGEncodeParameters* parameters, GXJPEGEncoder** encoder,
                                GXJPEGInputKind inputKind) {
  if (encoder == nullptr) return eGXJPEGErrorNone;
  *encoder = nullptr;
  // The assignment happens only once the constructor has finished, so if that throws, the caller's
  // handle stays null.
  return CallAllocating({callbacks, parameters},
                        [&] { *encoder = new GXJPEGEncoder(*callbacks, *parameters, inputKind); });
}

GXJPEGError GXJPEGEncoderGetOptions(GXJPEGEncoder* encoder, GXJPEGEncodeOptions* options) {
  return Call({encoder, options}, [&] { *options = encoder->GetOptions(); });
}

GXJPEGError GXJPEGEncoderSetOptions(GXJPEGEncoder* encoder, const GXJPEGEncodeOptions* options) {
  return Call({encoder, options}, [&] { encoder->SetOptions(*options); });
}

GXJPEGError GXJPEGEncoderWriteApplicationData(GXJPEGEncoder* encoder, GXJPEGApplicationData data) {
  return Call({encoder}, [&] { encoder->WriteApplicationData(data); });
}

GXJPEGError GXJPEGEncoderEncodeFromBuffer(GXJPEGEncoder* encoder,
                                          const GXJPEGImageDescription* image,
                                          const GXJPEGPlaneDescriptor* pixels) {
  return CallAllocating({encoder, image, pixels}, [&] { encoder->Encode(*image, *pixels); });
}

GXJPEGError GXJPEGEncoderBeginEncode(GXJPEGEncoder* encoder, const GXJPEGImageDescription* image) {
  return Call({encoder, image}, [&] { encoder->BeginEncode(*image); });
}

GXJPEGError GXJPEGEncoderEncodeRows(GXJPEGEncoder* encoder, GXJPEGBandPosition band,
                                    const GXJPEGPlaneDescriptor* rows) {
  return Call({encoder, rows}, [&] { encoder->EncodeBufferedRows(band, *rows); });
}

GXJPEGError GXJPEGEncoderDestroy(GXJPEGEncoder* encoder) {
  // Deleting null does nothing, so a null handle is accepted here.
  delete encoder;
  return eGXJPEGErrorNone;
}
