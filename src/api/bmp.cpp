/*
 * Wraps the BMP encoder in flat functions; its options have no setter here, so a host just creates
 * them, passes them with a stream to the encoder's creation, and destroys them.
 */
#include "quor/bmp.h"

#include "api/guard.h"
#include "formats/bmp/bmp_encoder.h"

using namespace QUOR::Impl;

QUORError QUORLibCreateBmpEncodeOptions(LibraryInstance* instance, BmpEncodeOptions** options) {
  return CreatePlain(Required(instance), options);
}

void QUORLibDestroyBmpEncodeOptions(BmpEncodeOptions* options) { delete options; }

QUORError QUORLibCreateEncoderForBMP(LibraryInstance* instance, OutputStream* stream,
                                     BmpEncodeOptions* options, Encoder** encoder) {
  return CreateEncoder<BmpEncoder>(instance, stream, options, encoder);
}
