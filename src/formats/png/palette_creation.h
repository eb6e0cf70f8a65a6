#pragma once

#include "base/buffer.h"
#include "formats/png/png_encode_options.h"

namespace QUOR::Impl {

struct IndexedImage {
  PaletteRecord palette;
  Buffer<uint8_t> indices;  // A byte a pixel, in rows without padding.
};

// The image with a palette, if the options ask for one and it can be had.
std::optional<IndexedImage> CreatePalette(const PixelView& image, const PngEncodeOptions& options);

}  // namespace QUOR::Impl
