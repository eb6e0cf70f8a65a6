#pragma once

// Makes palettes. Each starts with black and white, goes on by falling hue, and for pixels with
// alpha has a way to be transparent. See mapping.h for turning the pixels into indices.

#include "imaging/palette/color_histogram.h"
#include "imaging/palette/quantizer.h"

namespace QUOR::Impl {

// The image's own colours if they fit into `maxColors` (at most 256), or else as many chosen ones.
// With alpha the last entry is the transparent one. Black, white and that entry are never left out.
PaletteRecord BuildPalette(const ColorHistogram& histogram, uint32_t maxColors = kMaxPaletteEntries,
                           ColorDistance distance = ColorDistance::kPlain);

// A palette that holds every colour and alpha of the image, if there is one. It has an alpha table
// only where a transparent index will not do.
std::optional<PaletteRecord> BuildExactPalette(const PixelView& image);

// The answer of PaletteSizeChooser when the 256 most frequent colours leave too many pixels out.
constexpr uint32_t kNoPaletteSizeSuffices = 1000;

// How many colours carry nearly all of the pixels: 16, 32, 64, 128, 256 or more. An image of very
// few colours, which loses nothing at any size, gets 256.
uint32_t PaletteSizeChooser(const ColorHistogram& histogram);

}  // namespace QUOR::Impl
