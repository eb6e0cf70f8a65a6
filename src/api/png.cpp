/*
 * Exports the PNG options and the creation of their encoder. Simple settings are written straight
 * into the fields, while density and palette settings go through methods of the options object.
 * The numbers become enum values without a range check in this layer, and the finished options go
 * to the encoder together with the output stream.
 */
#include "quor/png.h"

#include "api/guard.h"
#include "formats/png/png_encoder.h"

using namespace QUOR;
using namespace QUOR::Impl;

QUORError QUORLibCreatePngEncodeOptions(LibraryInstance* instance, PngEncodeOptions** options) {
  return CreatePlain(Required(instance), options);
}

void QUORLibDestroyPngEncodeOptions(PngEncodeOptions* options) { delete options; }

// The cast keeps the bit pattern, so a caller can hand over a negative level as an unsigned
// number: 4294967295 is stored as -1.
QUORError QUORPngEncodeOptionsSetCompressionLevel(PngEncodeOptions* options, uint32_t level) {
  return Guard(Required(options), [&] { options->level = static_cast<int>(level); });
}

QUORError QUORPngEncodeOptionsSetInterlaced(PngEncodeOptions* options, uint32_t interlace) {
  return Guard(Required(options), [&] { options->interlace = QUORPngInterlace{interlace}; });
}

QUORError QUORPngEncodeOptionsSetFilterType(PngEncodeOptions* options, uint32_t type) {
  return Guard(Required(options), [&] { options->filter = QUORPngFilterType{type}; });
}

QUORError QUORPngEncodeOptionsSetPHYChunk(PngEncodeOptions* options, uint32_t x, uint32_t y,
                                          uint32_t unit) {
  return Guard(Required(options), [&] { options->SetDensity(x, y, QUORResolutionUnit{unit}); });
}

// This only switches the flag on; to go without it, leave the call out or start from new options.
QUORError QUORPngEncodeOptionsParallelPngEncode(PngEncodeOptions* options) {
  return Guard(Required(options), [&] { options->parallel = true; });
}

// Any value other than 0 counts as true.
QUORError QUORPngEncodeOptionsSetAttemptPaletteCreation(PngEncodeOptions* options,
                                                        uint8_t attempt) {
  return Guard(Required(options), [&] { options->AttemptPalette(attempt != 0); });
}

// Method and limit are set in one call, and the 16-bit parameter keeps the limit at 65535 or less.
QUORError QUORPngEncodeOptionsSetForcedPaletteCreation(PngEncodeOptions* options, uint32_t method,
                                                       uint16_t maxColors) {
  return Guard(Required(options),
               [&] { options->ForcePalette(QUORPngPaletteMethod{method}, maxColors); });
}

QUORError QUORPngEncodeOptionsSetPalettizationTechnique(PngEncodeOptions* options,
                                                        uint32_t technique) {
  return Guard(Required(options),
               [&] { options->technique = QUORPngPalettizationTechnique{technique}; });
}

QUORError QUORLibCreateEncoderForPNG(LibraryInstance* instance, OutputStream* stream,
                                     PngEncodeOptions* options, Encoder** encoder) {
  return CreateEncoder<PngEncoder>(instance, stream, options, encoder);
}
