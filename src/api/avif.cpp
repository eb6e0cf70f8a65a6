/*
 * Wraps the AVIF encoder and its options in flat functions: a host sets the quality on an options
 * object and passes that, with a stream, to the call that makes the encoder.
 */
#include "quor/avif.h"

#include "api/guard.h"
#include "formats/avif/avif_encoder.h"

using namespace QUOR;
using namespace QUOR::Impl;

QUORError QUORLibCreateAVIFEncodeOptions(LibraryInstance* instance, AVIFEncodeOptions** options) {
  return CreatePlain(Required(instance), options);
}

void QUORLibDestroyAVIFEncodeOptions(AVIFEncodeOptions* options) { delete options; }

// Any type is accepted and none is stored, so the call leaves the options as they were.
QUORError QUORAVIFEncodeOptionsSetCompressionType(AVIFEncodeOptions* options, uint32_t /*type*/) {
  return Guard(Required(options), [] {});
}

// The range belongs to the condition, so the body can store the number as it comes.
QUORError QUORAVIFEncodeOptionsSetImageQuality(AVIFEncodeOptions* options, uint8_t quality) {
  return Guard(Required(options) && quality <= AVIFEncodeOptions::kBestQuality,
               [&] { options->quality = quality; });
}

QUORError QUORLibCreateEncoderForAVIF(LibraryInstance* instance, OutputStream* stream,
                                      AVIFEncodeOptions* options, Encoder** encoder) {
  return CreateEncoder<AVIFEncoder>(instance, stream, options, encoder);
}
