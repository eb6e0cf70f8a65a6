/*
 * Exports the JPEG options and the creation of the encoder that takes them. A caller creates the
 * options, changes them through the setters, and then passes them with an output stream to the
 * encoder's creation. The setters check pointers only and leave the values to the options object.
 */
#include "quor/jpeg.h"

#include "api/guard.h"
#include "formats/jpeg/jpeg_encoder.h"

using namespace QUOR;
using namespace QUOR::Impl;

QUORError QUORLibCreateJpegEncodeOptions(LibraryInstance* instance, JpegEncodeOptions** options) {
  return CreatePlain(Required(instance), options);
}

void QUORLibDestroyJpegEncodeOptions(JpegEncodeOptions* options) { delete options; }

QUORError QUORJpegEncodeOptionsSetPackingType(JpegEncodeOptions* options, uint32_t packing) {
  return Guard(Required(options), [&] { options->SetPackingType(QUORPackingType{packing}); });
}

QUORError QUORJpegEncodeOptionsSetQualityLevel(JpegEncodeOptions* options, uint32_t level) {
  return Guard(Required(options), [&] { options->SetQualityLevel(level); });
}

// The block comes without a size, so its length can't be checked here; only null is refused.
QUORError QUORJpegEncodeOptionsSetCustomQuality(JpegEncodeOptions* options, const void* block) {
  return Guard(Required(options, block), [&] { options->SetCustomQuality(block); });
}

QUORError QUORJpegEncodeOptionsSetVXQuality(JpegEncodeOptions* options, uint8_t level) {
  return Guard(Required(options), [&] { options->SetVXQuality(level); });
}

QUORError QUORJpegEncodeOptionsSetPost4NetQuality(JpegEncodeOptions* options, uint8_t level) {
  return Guard(Required(options), [&] { options->SetPost4NetQuality(level); });
}

QUORError QUORJpegEncodeOptionsSetEncodeMethod(JpegEncodeOptions* options, uint32_t method) {
  return Guard(Required(options), [&] { options->SetEncodeMethod(method); });
}

QUORError QUORJpegEncodeOptionsSetEncodeMode(JpegEncodeOptions* options, uint32_t mode) {
  return Guard(Required(options), [&] { options->SetEncodeMode(mode); });
}

QUORError QUORJpegEncodeOptionsSetUseClipping(JpegEncodeOptions* options, uint8_t useClipping) {
  return Guard(Required(options), [&] { options->SetUseClipping(useClipping); });
}

// If building the encoder fails, the handle is null; if an argument is null, the handle isn't
// touched.
QUORError QUORLibCreateEncoderForJPEG(LibraryInstance* instance, OutputStream* stream,
                                      JpegEncodeOptions* options, Encoder** encoder) {
  return CreateEncoder<JpegEncoder>(instance, stream, options, encoder);
}
