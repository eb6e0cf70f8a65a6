#pragma once

#include <algorithm>

#include "base/checked.h"
#include "core/pixel_parts.h"

namespace QUOR::Impl::Tiff {

// An image cut into striles, numbered row by row. That is libtiff's word for a tile or a strip, and
// a strip is a tile as wide as the image. Those of the last column and row may reach beyond it.
struct StrileGrid {
  uint64_t Across() const { return CeilDivide(image.width, strile.width); }
  uint64_t Down() const { return CeilDivide(image.height, strile.height); }
  uint64_t Count() const { return Across() * Down(); }

  // The part of a strile that lies inside the image.
  TileInfoPair Visible(uint64_t index) const {
    const auto x = static_cast<uint32_t>(index % Across() * strile.width);
    const auto y = static_cast<uint32_t>(index / Across() * strile.height);
    return {.size = {std::min(strile.width, image.width - x),
                     std::min(strile.height, image.height - y)},
            .origin = {x, y}};
  }

  QUORDimension image;
  QUORDimension strile;
};

}  // namespace QUOR::Impl::Tiff
