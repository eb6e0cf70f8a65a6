#pragma once

// Turns pixels into palette indices, one byte each, in rows without padding. Where the palette has
// a transparent index, exactly the pixels with an alpha below 128 get it.

#include "imaging/palette/color.h"

namespace QUOR::Impl {

// Picks the nearest entry. If the palette has an alpha table, alpha counts as a fourth channel.
void MapPixelsToPalette(const PixelView& image, const PaletteRecord& palette, uint8_t* indices);

// Renders each colour that the palette lacks as an ordered 8 x 8 pattern of entries near it.
void PaletteDither(const PixelView& image, const PaletteRecord& palette, uint8_t* indices);

}  // namespace QUOR::Impl
