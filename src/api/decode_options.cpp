/*
 * Fills in the options object that the creation of a decoder takes. Each setter works in a body
 * handed to Guard together with the check of the handle, and numbers become enums without a range
 * check, so an unknown one is stored as it is. Component order and resampling method can each be
 * written by two different setters, and there the last call wins.
 */
#include "quor/decode_options.h"

#include "api/guard.h"
#include "core/decode_options.h"

using namespace QUOR;
using namespace QUOR::Impl;

QUORError QUORLibCreateDecodeOptions(LibraryInstance* instance, DecodeOptions** options) {
  return CreatePlain(Required(instance), options);
}

void QUORLibDestroyDecodeOptions(DecodeOptions* options) { delete options; }

QUORError QUORDecodeOptionsSetBitDepth(DecodeOptions* options, uint32_t bitDepth) {
  return Guard(Required(options), [&] { options->bitDepth = QUORBitDepthOption{bitDepth}; });
}

QUORError QUORDecodeOptionsSetPalette(DecodeOptions* options, uint32_t palette) {
  return Guard(Required(options), [&] { options->palette = QUORPaletteOption{palette}; });
}

QUORError QUORDecodeOptionsSetColorSpace(DecodeOptions* options, uint32_t colorSpace) {
  return Guard(Required(options), [&] {
    options->colorSpace = QUORColorSpaceOption{colorSpace};
    // BGR is stored as a colour space and also reverses the component order. Other colour spaces
    // leave the order alone, so a reversed order stays until QUORDecodeOptionsSetComponentOrder
    // replaces it.
    if (colorSpace == eQUORColorSpaceOptionBGR)
      options->componentOrder = eQUORComponentOrderReversed;
  });
}

// Mode and value are replaced together; the value is stored whatever the mode, even if that mode
// has no use for it.
QUORError QUORDecodeOptionsSetTransparency(DecodeOptions* options, uint32_t mode, uint32_t value) {
  return Guard(Required(options), [&] {
    options->transparency = QUORTransparencyOption{mode};
    options->transparencyValue = value;
  });
}

QUORError QUORDecodeOptionsSetPackingType(DecodeOptions* options, uint32_t packing) {
  return Guard(Required(options), [&] { options->packingType = QUORPackingType{packing}; });
}

QUORError QUORDecodeOptionsSetImageOrientation(DecodeOptions* options, uint32_t orientation) {
  return Guard(Required(options), [&] { options->orientation = QUOROrientation{orientation}; });
}

QUORError QUORDecodeOptionsSetComponentOrder(DecodeOptions* options, QUORComponentOrder order,
                                             uint32_t alphaFirst) {
  return Guard(Required(options), [&] {
    options->componentOrder = order;
    options->alphaFirst = alphaFirst != 0;
  });
}

// Method and target are replaced as a pair, including a cubic method left by
// QUORDecodeOptionsSetDirectDecode.
QUORError QUORDecodeOptionsSetImageResampling(DecodeOptions* options, uint32_t method,
                                              QUORDimension target) {
  return Guard(Required(options), [&] {
    options->resampling = {QUORResamplingMethod{method}, target};
  });
}

QUORError QUORDecodeOptionsSetMaxDimensions(DecodeOptions* options, QUORDimension maximum) {
  return Guard(Required(options), [&] { options->maxDimensions = maximum; });
}

QUORError QUORDecodeOptionsSetNoDecodeErrors(DecodeOptions* options, uint8_t tolerate) {
  return Guard(Required(options), [&] { options->noDecodeErrors = tolerate != 0; });
}

// Keeps the pointer and copies nothing, so the names must stay valid for as long as these options
// are in use.
QUORError QUORDecodeOptionsSetPrivateChunkNames(DecodeOptions* options, const void* names) {
  return Guard(Required(options), [&] { options->privateChunkNames = names; });
}

QUORError QUORDecodeOptionsSetDirectDecode(DecodeOptions* options, uint8_t scale) {
  return Guard(Required(options), [&] {
    options->directDecode = scale;
    // Only the method changes here: a target size set earlier stays in force.
    options->resampling.method = eQUORResamplingCubic;
  });
}

QUORError QUORDecodeOptionsSetIntValue(DecodeOptions* options, QUORFormatType format, int32_t key,
                                       uint32_t value) {
  return Guard(Required(options), [&] { options->SetIntValue(format, key, value); });
}
