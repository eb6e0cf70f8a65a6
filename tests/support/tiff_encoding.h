/*
 * Turns a set of TIFF settings into a configured encoder and can run one image through it to the
 * finished bytes. TiffEncoding applies the settings to an options object and builds the Encoding
 * from it; EncodeTiff then describes the image, writes it, encodes and closes, in that order.
 * Custom layers, the layer switch and the table block lead to a library call only when they are
 * set.
 */
#pragma once

#include "support/encoding.h"

namespace QUOR::Test {

struct TiffSettings {
  uint32_t scheme = eQUORTiffCompressionDeflate;
  QUORDimension tile = {};
  uint32_t method = eQUORResamplingNone;  // Of the pyramid.
  int32_t factor = 1;
  QUORDimension minimum = {};
  // A view, not a copy: the array behind it must live until TiffEncoding has returned.
  std::span<const QUORDimension> customLayers = {};
  bool layersDisabled = false;
  ByteVector tableBlock = {};
};

// `file` is for a caller who wants to prepare the stream.
inline Encoding TiffEncoding(const TiffSettings& settings = {}, MemoryStream* file = nullptr) {
  const auto owner = Make(QUORLibCreateTiffEncodeOptions, QUORLibDestroyTiffEncodeOptions);
  TiffEncodeOptions* options = owner.get();
  Check(QUORTiffEncodeOptionsSetCompressionScheme(options, settings.scheme));
  Check(QUORTiffEncodeOptionsSetTileSize(options, settings.tile));
  Check(QUORTiffEncodeOptionsSetPyramidParams(options, settings.method, settings.factor,
                                              settings.minimum));
  if (const auto layers = settings.customLayers; !layers.empty()) {
    Check(QUORTiffEncodeOptionsSetPyramidParamsCustomLayers(options, settings.method,
                                                            static_cast<uint32_t>(layers.size()),
                                                            layers.data(), settings.minimum));
  }
  if (settings.layersDisabled) Check(QUORTiffEncodeOptionsDiableLayer(options, settings.method));
  if (!settings.tableBlock.empty()) {
    // Only the address is passed on, so the block must hold as many bytes as the library reads
    // from it.
    Check(QUORTiffEncodeOptionsSetCustomEncodeParams(options, settings.tableBlock.data()));
  }
  return Encoding(QUORLibCreateEncoderForTIFF, options, file);
}

inline ByteVector EncodeTiff(const Image& image, QUORColorSpace colorSpace,
                             const TiffSettings& settings = {}, MemoryStream* file = nullptr) {
  Encoding tiff = TiffEncoding(settings, file);
  tiff.Describe(image, colorSpace);
  tiff.Write(image);
  Check(QUOREncoderEncodeNextImage(tiff));
  return tiff.Close();
}

}  // namespace QUOR::Test
