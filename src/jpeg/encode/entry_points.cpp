#include <cstring>

#include "jpeg/encode/encoder.h"
#include "jpeg/exception.h"
#include "jpeg/gxjpeg.h"

using GXJPEG::Impl::Guard;

struct GXJPEGEncoder final : GXJPEG::Impl::JPEGEncoder {
  using JPEGEncoder::JPEGEncoder;
};

GXJPEGError GXJPEGEncoderInitParameters(GXJPEGEncodeParameters* parameters) {
  if (parameters == nullptr) return eGXJPEGErrorInvalidArgument;
  std::memset(parameters, 0, sizeof *parameters);
  parameters->qualityLevel = eGXJPEGQualityDefault;
  return eGXJPEGErrorNone;
}

GXJPEGError GXJPEGEncoderCreate(const GXJPEGOutputCallbacks* callbacks,
                                const GXJPEGEncodeParameters* parameters, GXJPEGEncoder** encoder,
                                GXJPEGInputKind inputKind) {
  if (encoder == nullptr) return eGXJPEGErrorNone;
  *encoder = nullptr;
  if (callbacks == nullptr || parameters == nullptr) return eGXJPEGErrorInvalidArgument;
  return Guard(eGXJPEGErrorInsufficientMemory,
               [&] { *encoder = new GXJPEGEncoder(*callbacks, *parameters, inputKind); });
}

GXJPEGError GXJPEGEncoderGetOptions(GXJPEGEncoder* encoder, GXJPEGEncodeOptions* options) {
  if (encoder == nullptr || options == nullptr) return eGXJPEGErrorInvalidArgument;
  *options = encoder->GetOptions();
  return eGXJPEGErrorNone;
}

GXJPEGError GXJPEGEncoderSetOptions(GXJPEGEncoder* encoder, const GXJPEGEncodeOptions* options) {
  if (encoder == nullptr || options == nullptr) return eGXJPEGErrorInvalidArgument;
  return Guard(eGXJPEGErrorUnexpected, [&] { encoder->SetOptions(*options); });
}

GXJPEGError GXJPEGEncoderWriteApplicationData(GXJPEGEncoder* encoder, GXJPEGApplicationData data) {
  if (encoder == nullptr) return eGXJPEGErrorInvalidArgument;
  return Guard(eGXJPEGErrorUnexpected, [&] { encoder->WriteApplicationData(data); });
}

GXJPEGError GXJPEGEncoderEncodeFromBuffer(GXJPEGEncoder* encoder,
                                          const GXJPEGImageDescription* image,
                                          const GXJPEGPlaneDescriptor* pixels) {
  if (encoder == nullptr || image == nullptr || pixels == nullptr) {
    return eGXJPEGErrorInvalidArgument;
  }
  return Guard(eGXJPEGErrorInsufficientMemory, [&] { encoder->Encode(*image, *pixels); });
}

GXJPEGError GXJPEGEncoderBeginEncode(GXJPEGEncoder* encoder, const GXJPEGImageDescription* image) {
  if (encoder == nullptr || image == nullptr) return eGXJPEGErrorInvalidArgument;
  return Guard(eGXJPEGErrorUnexpected, [&] { encoder->BeginEncode(*image); });
}

GXJPEGError GXJPEGEncoderEncodeRows(GXJPEGEncoder* encoder, GXJPEGBandPosition band,
                                    const GXJPEGPlaneDescriptor* rows) {
  if (encoder == nullptr || rows == nullptr) return eGXJPEGErrorInvalidArgument;
  return Guard(eGXJPEGErrorUnexpected, [&] { encoder->EncodeBufferedRows(band, *rows); });
}

GXJPEGError GXJPEGEncoderDestroy(GXJPEGEncoder* encoder) {
  delete encoder;
  return eGXJPEGErrorNone;
}
