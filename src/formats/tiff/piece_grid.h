#pragma once

#include <algorithm>

#include "base/checked.h"
#include "core/pixel_parts.h"

namespace QUOR::Impl::Tiff {

// An image cut into pieces, numbered row by row. A piece is a tile, or a strip: a tile as wide as
// the image. Those of the last column and row may reach beyond it.
struct PieceGrid {
  uint64_t Across() const { return CeilDivide(image.width, piece.width); }
  uint64_t Down() const { return CeilDivide(image.height, piece.height); }
  uint64_t Count() const { return Across() * Down(); }

  // The part of a piece that lies inside the image.
  TileInfoPair Visible(uint64_t index) const {
    const auto x = static_cast<uint32_t>(index % Across() * piece.width);
    const auto y = static_cast<uint32_t>(index / Across() * piece.height);
    return {
        .size = {std::min(piece.width, image.width - x), std::min(piece.height, image.height - y)},
        .origin = {x, y}};
  }

  QUORDimension image;
  QUORDimension piece;
};

}  // namespace QUOR::Impl::Tiff
