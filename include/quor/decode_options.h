#pragma once

// How a decoder is to deliver its image. Set the options before creating the decoder, and keep them
// until it is destroyed. The setters check nothing: a format refuses or ignores what it cannot do,
// so ask the decoder what it will deliver.

#include "quor/errors.h"
#include "quor/types.h"

enum QUORBitDepthOption : uint32_t {
  eQUORBitDepthOptionNative = 0,
  eQUORBitDepthOptionEightBits = 1,  ///< Widen smaller samples and narrow 16-bit ones.
  eQUORBitDepthOptionUnpacked = 2,   ///< Samples of fewer than 8 bits take a byte each.
};

enum QUORPaletteOption : uint32_t {
  eQUORPaletteOptionIndices = 0,
  eQUORPaletteOptionColors = 1,  ///< Any other value means this too.
};

enum QUORColorSpaceOption : uint32_t {
  eQUORColorSpaceOptionNative = 0,
  eQUORColorSpaceOptionRGB = 1,
  eQUORColorSpaceOptionBGR = 2,  ///< Also sets the component order to reversed.
};

enum QUORTransparencyOption : uint32_t {
  eQUORTransparencyOptionNative = 0,
  eQUORTransparencyOptionDropAlpha = 1,
  eQUORTransparencyOptionAddAlpha = 2,
};

/// Fails with eQUORErrorInvalidArgument or eQUORErrorFailed.
QUOR_API QUORError QUORLibCreateDecodeOptions(QUOR::LibraryInstance* instance,
                                              QUOR::DecodeOptions** options);
QUOR_API void QUORLibDestroyDecodeOptions(QUOR::DecodeOptions* options);

/// Takes a QUORBitDepthOption.
QUOR_API QUORError QUORDecodeOptionsSetBitDepth(QUOR::DecodeOptions* options, uint32_t bitDepth);
/// Takes a QUORPaletteOption.
QUOR_API QUORError QUORDecodeOptionsSetPalette(QUOR::DecodeOptions* options, uint32_t palette);
/// Takes a QUORColorSpaceOption.
QUOR_API QUORError QUORDecodeOptionsSetColorSpace(QUOR::DecodeOptions* options,
                                                  uint32_t colorSpace);
/// `mode` is a QUORTransparencyOption; `value` is what most formats fill an added alpha with.
QUOR_API QUORError QUORDecodeOptionsSetTransparency(QUOR::DecodeOptions* options, uint32_t mode,
                                                    uint32_t value);
/// Takes a QUORPackingType. A format that does not offer it fails creation with
/// eQUORErrorUnsupportedDecodeOptions.
QUOR_API QUORError QUORDecodeOptionsSetPackingType(QUOR::DecodeOptions* options, uint32_t packing);

/// Takes a QUOROrientation. The turned image comes in rows without padding, and never in bands; its
/// pixels must be whole bytes (or the fill gives eQUORErrorFailed). The file's own EXIF orientation
/// is not looked at.
QUOR_API QUORError QUORDecodeOptionsSetImageOrientation(QUOR::DecodeOptions* options,
                                                        uint32_t orientation);

/// A non-zero `alphaFirst` puts an added alpha before the colours. This one function is exported
/// under its C++ name.
QUOR_VISIBLE QUORError QUORDecodeOptionsSetComponentOrder(QUOR::DecodeOptions* options,
                                                          QUORComponentOrder order,
                                                          uint32_t alphaFirst);

/// `method` is a QUORResamplingMethod, and `target` the size before any orientation. The decoder
/// still reports the image's own size; the pixel part describes the target.
QUOR_API QUORError QUORDecodeOptionsSetImageResampling(QUOR::DecodeOptions* options,
                                                       uint32_t method, QUOR::QUORDimension target);

/// Larger images, measured after orientation, give eQUORErrorInvalidDimensions in place of pixels.
/// The default is 300000 x 300000: a host that opens strangers' files should lower it.
QUOR_API QUORError QUORDecodeOptionsSetMaxDimensions(QUOR::DecodeOptions* options,
                                                     QUOR::QUORDimension maximum);

/// Non-zero asks for as much of a damaged image as can be read, in place of an error.
QUOR_API QUORError QUORDecodeOptionsSetNoDecodeErrors(QUOR::DecodeOptions* options,
                                                      uint8_t tolerate);

/// The PNG chunks to record, five bytes a name; see quor/png.h. The list is not copied.
QUOR_API QUORError QUORDecodeOptionsSetPrivateChunkNames(QUOR::DecodeOptions* options,
                                                         const void* names);

/// Lets JPEG data be decoded at a reduced scale; see quor/jpeg.h. It also sets the resampling
/// method to eQUORResamplingCubic.
QUOR_API QUORError QUORDecodeOptionsSetDirectDecode(QUOR::DecodeOptions* options, uint8_t scale);

/// Sets one of a format's own options; the keys are in the format's header.
QUOR_API QUORError QUORDecodeOptionsSetIntValue(QUOR::DecodeOptions* options,
                                                QUOR::QUORFormatType format, int32_t key,
                                                uint32_t value);
