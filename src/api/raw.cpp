/*
 * Creates and destroys raw options, sets their blur, and builds the encoder that takes them along
 * with an output stream.
 */
#include "quor/raw.h"

#include "api/guard.h"
#include "formats/raw/raw_encoder.h"

using namespace QUOR;
using namespace QUOR::Impl;

QUORError QUORLibCreateRawEncodeOptions(LibraryInstance* instance, RawEncodeOptions** options) {
  return CreatePlain(Required(instance), options);
}

void QUORLibDestroyRawEncodeOptions(RawEncodeOptions* options) { delete options; }

// Method and amount go to the options in one call, and neither is checked against a range here.
QUORError QUORRawEncodeOptionsSetBlurMethod(RawEncodeOptions* options, uint32_t method,
                                            float amount) {
  return Guard(Required(options), [&] { options->SetBlurMethod(QUORBlurMethod{method}, amount); });
}

QUORError QUORLibCreateEncoderForRAW(LibraryInstance* instance, OutputStream* stream,
                                     RawEncodeOptions* options, Encoder** encoder) {
  return CreateEncoder<RawEncoder>(instance, stream, options, encoder);
}
