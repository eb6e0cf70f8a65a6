/*
 * Turns a format code and a run of choices into a live encoder that writes to memory. The
 * constructor picks the library functions for the format and passes them to Create, which makes
 * the options, lets the Configure overload for their type fill them, and opens the encoding on
 * file_. While it draws options, Configure also sets the public flags that tell the host what kind
 * of input the encoder now expects. All draws come from the same choices_, so their order decides
 * what a given input means.
 */
#include "encoder_setup.h"

#include <cmath>

namespace QUOR::Fuzz {

EncoderSetup::EncoderSetup(QUORFormatCode format, Choices& choices, const Material& material)
    : choices_(choices), material_(material) {
// The pointer types of the three functions let Create deduce Options and Stream. QUOR_CASE(JPEG,
// Jpeg) gives the label eQUORFormatJPEG and a call with QUORLibCreateJpegEncodeOptions; two names
// are needed because the library spells some formats in two ways.
#define QUOR_CASE(FORMAT, Name)                                                     \
  case eQUORFormat##FORMAT:                                                         \
    Create(QUORLibCreate##Name##EncodeOptions, QUORLibDestroy##Name##EncodeOptions, \
           QUORLibCreateEncoderFor##FORMAT);                                        \
    break
  switch (format) {
    QUOR_CASE(JPEG, Jpeg);
    QUOR_CASE(PNG, Png);
    QUOR_CASE(GIF, Gif);
    QUOR_CASE(BMP, Bmp);
    QUOR_CASE(ICON, Icon);
    QUOR_CASE(TIFF, Tiff);
    QUOR_CASE(WEBP, WebP);
    QUOR_CASE(AVIF, AVIF);
    QUOR_CASE(JXR, JXR);
    QUOR_CASE(PDF, Pdf);
    QUOR_CASE(RAW, Raw);
    default:
      throw std::logic_error("the format has no encoder");
  }
#undef QUOR_CASE
}

template <class Options, class Stream>
void EncoderSetup::Create(QUORError (*createOptions)(LibraryInstance*, Options**),
                          void (*destroy)(Options*),
                          QUORError (*createEncoder)(LibraryInstance*, Stream*, Options*,
                                                     Encoder**)) {
  const auto options = Test::Make(createOptions, destroy);
  // Overload resolution takes the Configure for the exact options type; a type without one
  // converts to void* and draws nothing.
  Configure(options.get());
  // file_ is declared before encoding_ and so outlives it, which the pointer given here needs.
  encoding_ = std::make_unique<Test::Encoding>(createEncoder, options.get(), &file_);
}

void EncoderSetup::Configure(JpegEncodeOptions* options) {
  // Repeats in such a list are weights: five of these eight entries are 0.
  const uint32_t packing = choices_.OneOf({0, 0, 0, 0, 0, 1, 1, 2});
  takesPlanes = packing == eQUORPackingPlanar;
  QUORJpegEncodeOptionsSetPackingType(options, packing);
  QUORJpegEncodeOptionsSetEncodeMethod(options, choices_.Number(5));
  QUORJpegEncodeOptionsSetEncodeMode(options, choices_.Flag() ? choices_.Number(9) : 0);
  QUORJpegEncodeOptionsSetUseClipping(options, choices_.Below(3));
  switch (choices_.Below(5)) {
    case 0:
      QUORJpegEncodeOptionsSetQualityLevel(options, choices_.Number(14));
      break;
    case 1:
      QUORJpegEncodeOptionsSetQualityLevel(options, eQUORJpegQualityTunedLow + choices_.Below(4));
      break;
    case 2:
      QUORJpegEncodeOptionsSetVXQuality(options, choices_.Number(12));
      break;
    case 3:
      QUORJpegEncodeOptionsSetPost4NetQuality(options, choices_.Number(102));
      break;
    default:
      QUORJpegEncodeOptionsSetCustomQuality(options, &material_.tables.quantization);
  }
}

void EncoderSetup::Configure(PngEncodeOptions* options) {
  QUORPngEncodeOptionsSetCompressionLevel(options, choices_.Number(11));
  QUORPngEncodeOptionsSetInterlaced(options, choices_.OneOf({0, 0, 0, 0, 0, 1, 1, 2}));
  QUORPngEncodeOptionsSetFilterType(options, choices_.Number(9));
  // One draw serves both axes, so the two densities are always equal.
  const uint32_t density = choices_.Number(3);
  QUORPngEncodeOptionsSetPHYChunk(options, density, density, choices_.Number(3));
  if (choices_.Flag()) QUORPngEncodeOptionsParallelPngEncode(options);
  if (choices_.Rarely(4)) QUORPngEncodeOptionsSetAttemptPaletteCreation(options, 1);
  if (choices_.Rarely(4)) {
    const uint32_t method = choices_.OneOf({1, 1, 1, 2, 0, 3});
    QUORPngEncodeOptionsSetForcedPaletteCreation(options, method, choices_.Number(256));
    QUORPngEncodeOptionsSetPalettizationTechnique(options, choices_.Number(3));
  }
}

void EncoderSetup::Configure(TiffEncodeOptions* options) {
  // The remainder keeps the scheme in 0 to 5 for any byte; bytes 3 and 9 pick the same one.
  const uint32_t scheme = (eQUORTiffCompressionDeflate + choices_.Byte()) % 6;
  takesCoefficients = scheme == eQUORTiffCompressionJPEG;
  QUORTiffEncodeOptionsSetCompressionScheme(options, scheme);
  // 0, 8 and 17 break the TIFF rule that a tile side is a positive multiple of 16. Each call draws
  // anew, and the braces below fix the first side before the second.
  const auto tileSide = [&] { return choices_.OneOf({16u, 16u, 32u, 48u, 0u, 256u, 8u, 17u}); };
  QUORTiffEncodeOptionsSetTileSize(options, {tileSide(), tileSide()});
  if (!choices_.Rarely(16)) QUORTiffEncodeOptionsSetCustomEncodeParams(options, &material_.tables);

  const uint32_t pyramid = choices_.Below(4);
  if (pyramid == 0) return;
  const uint32_t method = choices_.Number(11);
  const QUORDimension minimum = {choices_.Number(20), choices_.Number(20)};
  if (pyramid == 1) {
    // A member holds the sizes, so the pointer given to the options stays valid as long as the
    // encoder does. There can be 0 layers, and data() may then be null.
    layerSizes_.resize(choices_.Below(4));
    for (QUORDimension& size : layerSizes_) size = {choices_.Below(50), choices_.Below(50)};
    QUORTiffEncodeOptionsSetPyramidParamsCustomLayers(options, method, layerSizes_.size(),
                                                      layerSizes_.data(), minimum);
  } else {
    QUORTiffEncodeOptionsSetPyramidParams(options, method, static_cast<int32_t>(choices_.Number(5)),
                                          minimum);
  }
  if (choices_.Rarely(4)) {
    QUORTiffEncodeOptionsDiableLayer(options, choices_.Number(11));
    // Reached only with a pyramid. With any scheme but JPEG the flag stays false, even though a
    // layer is disabled.
    skipsPixels = takesCoefficients;
  }
}

void EncoderSetup::Configure(WebPEncodeOptions* options) {
  const uint32_t compression = choices_.OneOf({0, 1, 2, 2, 0, 1, 2, 3});
  takesFrames = compression == eQUORWebPCompressionAnimated;
  QUORWebPEncodeOptionsSetCompressionType(options, compression);
  QUORWebPEncodeOptionsSetImageQuality(options, choices_.Number(102));
}

void EncoderSetup::Configure(AVIFEncodeOptions* options) {
  QUORAVIFEncodeOptionsSetCompressionType(options, choices_.Number(2));
  QUORAVIFEncodeOptionsSetImageQuality(options, choices_.Number(65));
}

void EncoderSetup::Configure(JXREncodeOptions* options) {
  QUORJXREncodeOptionsSetCompressionType(options, static_cast<int32_t>(choices_.Number(3)));
  // Inverted, so a byte of 0 gives 255 in the low eight bits, and 255 gives 0.
  QUORJXREncodeOptionsSetImageQuality(options, ~choices_.Byte());
  QUORJXREncodeOptionsSetOverlapLevel(options, static_cast<int32_t>(choices_.Number(4)));
  QUORJXREncodeOptionsSetBitStreamOrdering(options, choices_.Number(3));
  QUORJXREncodeOptionsSetAlphaChannelFormat(options, choices_.Number(3));
  QUORJXREncodeOptionsSetChromaSubSampling(options, choices_.OneOf({2, 2, 0, 1, 0, 1, 2, 3}));
  QUORJXREncodeOptionsSetAlphaChannelQuality(options, choices_.Byte());
  // A local fixes the order of the two draws; as arguments of one call they could be evaluated
  // either way round.
  const uint32_t horizontal = choices_.Number(5) + 1;
  QUORJXREncodeOptionsSetTilingSlices(options, horizontal, choices_.Number(5) + 1);
}

void EncoderSetup::Configure(RawEncodeOptions* options) {
  const uint32_t method = choices_.Below(3);
  QUORRawEncodeOptionsSetBlurMethod(
      options, method,
      choices_.OneOf({1.5f, 0.01f, 0.3f, 7.0f, 35.0f, 0.0f, -1.0f, 4e4f, 1e30f, NAN, INFINITY}));
}

}  // namespace QUOR::Fuzz
