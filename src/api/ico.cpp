/*
 * Creates and destroys icon options and builds the encoder from a stream and those options, both
 * of which must be present even if the options hold nothing.
 */
#include "quor/ico.h"

#include "api/guard.h"
#include "formats/ico/icon_encoder.h"

using namespace QUOR::Impl;

QUORError QUORLibCreateIconEncodeOptions(LibraryInstance* instance, IconEncodeOptions** options) {
  return CreatePlain(Required(instance), options);
}

void QUORLibDestroyIconEncodeOptions(IconEncodeOptions* options) { delete options; }

QUORError QUORLibCreateEncoderForICON(LibraryInstance* instance, OutputStream* stream,
                                      IconEncodeOptions* options, Encoder** encoder) {
  return CreateEncoder<IconEncoder>(instance, stream, options, encoder);
}
