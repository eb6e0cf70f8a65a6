/*
 * Creates, fills and destroys WebP options and builds the encoder from them and an output stream.
 */
#include "quor/webp.h"

#include "api/guard.h"
#include "formats/webp/webp_encoder.h"

using namespace QUOR;
using namespace QUOR::Impl;

QUORError QUORLibCreateWebPEncodeOptions(LibraryInstance* instance, WebPEncodeOptions** options) {
  return CreatePlain(Required(instance), options);
}

void QUORLibDestroyWebPEncodeOptions(WebPEncodeOptions* options) { delete options; }

QUORError QUORWebPEncodeOptionsSetCompressionType(WebPEncodeOptions* options, uint32_t type) {
  return Guard(Required(options), [&] { options->compression = QUORWebPCompression{type}; });
}

// Both ends are included: 0 and kBestQuality are accepted, and anything above is an invalid
// argument that leaves the old quality in place.
QUORError QUORWebPEncodeOptionsSetImageQuality(WebPEncodeOptions* options, uint8_t quality) {
  return Guard(Required(options) && quality <= WebPEncodeOptions::kBestQuality,
               [&] { options->quality = quality; });
}

QUORError QUORLibCreateEncoderForWEBP(LibraryInstance* instance, OutputStream* stream,
                                      WebPEncodeOptions* options, Encoder** encoder) {
  return CreateEncoder<WebPEncoder>(instance, stream, options, encoder);
}
