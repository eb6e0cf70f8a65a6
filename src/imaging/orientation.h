#pragma once

#include "imaging/pixel_layout.h"

namespace QUOR::Impl {

constexpr QUORDimension OrientedSize(QUORDimension size, QUOROrientation orientation) {
  const bool exchanges = orientation >= eQUOROrientationTranspose &&
                         orientation <= eQUOROrientationRotateCounterClockwise;
  return exchanges ? QUORDimension(size.height, size.width) : size;
}

// Copies pixels of whole bytes, turned, into rows without padding. An orientation that names no
// turn writes nothing.
void ApplyImageOrientation(const PixelView& source, QUOROrientation orientation,
                           uint8_t* destination);

}  // namespace QUOR::Impl
