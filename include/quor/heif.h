#pragma once

// HEIF: the primary image, upright, as 8-bit RGB or RGBA, whole or in bands.
//
// It is decoded by the system's libheif, which is loaded when first needed. Without it a file gives
// eQUORErrorUnsupportedFormat; data that it has no codec for gives eQUORErrorCodecNotAvailable.
// Premultiplied alpha is delivered as it is, and reported as eQUORTransparencyAssociated.

#include <cstdint>

/// For QUORDecodeOptionsSetIntValue.
enum QUORHEIFOption : uint32_t {
  eQUORHEIFOptionTurnUpright = 0,  ///< 0 asks for the image as it is stored.
};

/// For QUORDecoderGetMetaDataIntegerValue.
enum QUORHEIFKey : uint32_t {
  /// The QUOROrientation that turned the image upright: the container's rotations and mirrors, or
  /// else the turn that its EXIF asks for; EXIF's mirrors are left alone.
  eQUORHEIFKeyAppliedOrientation = 0,
};
