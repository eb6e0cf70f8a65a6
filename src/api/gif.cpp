/*
 * Creates and destroys GIF options and builds the encoder from them; failures in creating options
 * share one code, while those of the encoder keep what CatchError reports.
 */
#include "quor/gif.h"

#include "api/guard.h"
#include "formats/gif/gif_encoder.h"

using namespace QUOR::Impl;

QUORError QUORLibCreateGifEncodeOptions(LibraryInstance* instance, GifEncodeOptions** options) {
  return CreatePlain(Required(instance), options);
}

void QUORLibDestroyGifEncodeOptions(GifEncodeOptions* options) { delete options; }

QUORError QUORLibCreateEncoderForGIF(LibraryInstance* instance, OutputStream* stream,
                                     GifEncodeOptions* options, Encoder** encoder) {
  return CreateEncoder<GifEncoder>(instance, stream, options, encoder);
}
