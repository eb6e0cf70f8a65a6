/*
 * Exports the TIFF options and the creation of their encoder. The settings for tiles, compression
 * and tables go to the options themselves, while those for the smaller layers go to the pyramid
 * inside them. The encoder comes from a factory function that gets the stream and the finished
 * options.
 */
#include "quor/tiff.h"

#include "api/guard.h"
#include "formats/tiff/encode_options.h"
#include "formats/tiff/tiff_format.h"

using namespace QUOR;
using namespace QUOR::Impl;

QUORError QUORLibCreateTiffEncodeOptions(LibraryInstance* instance, TiffEncodeOptions** options) {
  return CreatePlain(Required(instance), options);
}

void QUORLibDestroyTiffEncodeOptions(TiffEncodeOptions* options) { delete options; }

QUORError QUORTiffEncodeOptionsSetTileSize(TiffEncodeOptions* options, QUORDimension size) {
  return Guard(Required(options), [&] { options->SetTileSize(size); });
}

QUORError QUORTiffEncodeOptionsSetCompressionScheme(TiffEncodeOptions* options, uint32_t scheme) {
  return Guard(Required(options), [&] { options->scheme = QUORTiffCompression{scheme}; });
}

// The table block has no size beside it, so null is the only thing that can be refused here.
QUORError QUORTiffEncodeOptionsSetCustomEncodeParams(TiffEncodeOptions* options,
                                                     const void* tableBlock) {
  return Guard(Required(options, tableBlock), [&] { options->SetTableBlock(tableBlock); });
}

// This and the two setters below work on the same pyramid object, each with its own way of
// choosing the layers.
QUORError QUORTiffEncodeOptionsSetPyramidParams(TiffEncodeOptions* options, uint32_t method,
                                                int32_t factor, QUORDimension minimum) {
  return Guard(Required(options),
               [&] { options->pyramid.SetFactor(QUORResamplingMethod{method}, factor, minimum); });
}

QUORError QUORTiffEncodeOptionsSetPyramidParamsCustomLayers(TiffEncodeOptions* options,
                                                            uint32_t method, uint32_t count,
                                                            const QUORDimension* sizes,
                                                            QUORDimension minimum) {
  return Guard(Required(options), [&] {
    options->pyramid.SetCustomLayers(QUORResamplingMethod{method}, count, sizes, minimum);
  });
}

// The resampling method is still passed on, although the layers are switched off.
QUORError QUORTiffEncodeOptionsDiableLayer(TiffEncodeOptions* options, uint32_t method) {
  return Guard(Required(options),
               [&] { options->pyramid.DisableLayers(QUORResamplingMethod{method}); });
}

// Create is called directly because MakeTiffEncoder builds the object, where CreateEncoder would
// construct one fixed class. Its result must own the encoder and have release(), which hands
// ownership to the caller.
QUORError QUORLibCreateEncoderForTIFF(LibraryInstance* instance, InputOutputStream* stream,
                                      TiffEncodeOptions* options, Encoder** encoder) {
  return Create(Required(instance, stream, options), encoder,
                [&] { return MakeTiffEncoder(*stream, *options); });
}
