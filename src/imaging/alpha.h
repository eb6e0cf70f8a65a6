#pragma once

#include "imaging/pixel_layout.h"

namespace QUOR::Impl {

// Both work in place, take the layout's last component for straight alpha, and leave depths other
// than 8 and 16 bits alone.

// Replaces each colour by what it looks like over white; alpha stays.
void FlattenAlphaOnWhite(const PixelLayout& layout, uint8_t* pixels);
void UnflattenAlphaFromWhite(const PixelLayout& layout, uint8_t* pixels);

}  // namespace QUOR::Impl
