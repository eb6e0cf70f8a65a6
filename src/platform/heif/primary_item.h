#pragma once

// What libheif does not tell of a file's primary image.

#include "base/buffer.h"
#include "quor/codes.h"

namespace QUOR::Impl {

struct PrimaryItem {
  bool exists = false;
  bool isHevc = false;
  // What the container's rotations and mirrors, in their order, make of the stored image.
  QUOROrientation transform = eQUOROrientationNone;
};

// Throws eQUORErrorFailed for a box that is cut short.
PrimaryItem FindPrimaryItem(ByteView file);

}  // namespace QUOR::Impl
