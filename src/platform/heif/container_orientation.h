#pragma once

// How the HEIF container, which AVIF shares, says that a stored image is to be turned, and what a
// decoder does about it.

#include "base/buffer.h"
#include "quor/codes.h"

namespace QUOR::Impl {

// What makes a stored image upright: the container's rotations and mirrors, or else the rotation
// that EXIF asks for.
struct HEIFOrientation {
  QUOROrientation turn = eQUOROrientationNone;
  // The codec carries out what the container asks for; a turn that only EXIF knows it leaves to us.
  bool byCodec = false;
};

// `first`, and then `second`.
QUOROrientation Composed(QUOROrientation first, QUOROrientation second);

// A rotation counter-clockwise by `quarterTurns`, of which only the lowest two bits count.
QUOROrientation ContainerRotation(uint8_t quarterTurns);
// A clear lowest bit of `axis` exchanges top and bottom, and a set one left and right.
QUOROrientation ContainerMirror(uint8_t axis);

// The rotation that EXIF asks for, from its TIFF header on; none if it is damaged or asks for a
// mirror image.
QUOROrientation ReadExifRotation(ByteView tiff);

// The two turns of a decode. The host asks for the image upright, or as it is stored.
struct UprightTurns {
  UprightTurns(const HEIFOrientation& orientation, bool upright);

  QUOROrientation applied;  // From the stored image to the delivered one, which the host is told.
  QUOROrientation own;      // From the codec's image to the delivered one, which the decoder makes.
};

}  // namespace QUOR::Impl
