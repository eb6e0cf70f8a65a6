/*
 * Exports the JPEG XR options and the creation of their encoder. Most setters write straight into
 * the fields of the options, so the range checks stand here, in the condition given to Guard. A
 * refused value leaves the options as they were.
 */
#include "quor/jxr.h"

#include "api/guard.h"
#include "formats/jxr/jxr_encoder.h"

using namespace QUOR;
using namespace QUOR::Impl;

QUORError QUORLibCreateJXREncodeOptions(LibraryInstance* instance, JXREncodeOptions** options) {
  return CreatePlain(Required(instance), options);
}

void QUORLibDestroyJXREncodeOptions(JXREncodeOptions* options) { delete options; }

// Only the lossy flag is kept: a type that passes the check and isn't eQUORJXRCompressionLossy
// clears it.
QUORError QUORJXREncodeOptionsSetCompressionType(JXREncodeOptions* options, int32_t type) {
  return Guard(Required(options) && type <= eQUORJXRCompressionLossless,
               [&] { options->lossy = type == eQUORJXRCompressionLossy; });
}

// Quality 0 is refused, so 1 to 255 can be stored.
QUORError QUORJXREncodeOptionsSetImageQuality(JXREncodeOptions* options, uint8_t quality) {
  return Guard(Required(options) && quality != 0, [&] { options->quality = quality; });
}

// std::max lifts a negative level such as -2 to 0, so the stored level lies between 0 and
// kMaxOverlapLevel.
QUORError QUORJXREncodeOptionsSetOverlapLevel(JXREncodeOptions* options, int32_t level) {
  return Guard(Required(options) && level <= JXREncodeOptions::kMaxOverlapLevel,
               [&] { options->overlapLevel = std::max(level, 0); });
}

// The number is unsigned, so one comparison bounds it before it becomes an enum value.
QUORError QUORJXREncodeOptionsSetBitStreamOrdering(JXREncodeOptions* options, uint32_t ordering) {
  return Guard(Required(options) && ordering <= eQUORJXROrderingFrequency,
               [&] { options->ordering = QUORJXROrdering{ordering}; });
}

QUORError QUORJXREncodeOptionsSetAlphaChannelFormat(JXREncodeOptions* options, uint32_t format) {
  return Guard(Required(options) && format <= eQUORJXRAlphaPlanar,
               [&] { options->alphaFormat = QUORJXRAlphaFormat{format}; });
}

QUORError QUORJXREncodeOptionsSetChromaSubSampling(JXREncodeOptions* options,
                                                   uint32_t subsampling) {
  return Guard(Required(options), [&] { options->subsampling = QUORJXRSubsampling{subsampling}; });
}

QUORError QUORJXREncodeOptionsSetAlphaChannelQuality(JXREncodeOptions* options, uint8_t quantizer) {
  return Guard(Required(options), [&] { options->alphaQuantizer = quantizer; });
}

// A zero in either direction refuses both numbers, so the pair changes together or not at all.
QUORError QUORJXREncodeOptionsSetTilingSlices(JXREncodeOptions* options, uint32_t horizontal,
                                              uint32_t vertical) {
  return Guard(Required(options) && horizontal != 0 && vertical != 0, [&] {
    options->horizontalSlices = horizontal;
    options->verticalSlices = vertical;
  });
}

QUORError QUORLibCreateEncoderForJXR(LibraryInstance* instance, InputOutputStream* stream,
                                     JXREncodeOptions* options, Encoder** encoder) {
  return CreateEncoder<JXREncoder>(instance, stream, options, encoder);
}
