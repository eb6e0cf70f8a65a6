#pragma once

// ICNS, which is only read, and only in its classic elements of up to 128 x 128.
//
// QUORDecoderDecodeNextImage walks the elements; one of any other type is an image of 0 x 0. If any
// of the bit depth, palette, colour space and transparency options is set, an image comes as red,
// green, blue and, unless that is dropped, alpha. Otherwise it comes in planes: indices and a 1-bit
// mask that is set where the icon is opaque, or red, green, blue and alpha. It is never resampled.
//
// A failed seek or allocation costs only the call that meets it if the stream can tell its
// position; without a position callback every later call gives eQUORErrorEndOfData.

#include <cstdint>

/// What QUORDecoderGetSourceBitDepth answers in place of a number of bits.
enum QUORIcnsKind : uint8_t {
  eQUORIcnsKind1Bit = 0,
  eQUORIcnsKind4Bit = 1,
  eQUORIcnsKind8Bit = 2,
  eQUORIcnsKind24Bit = 3,
};
