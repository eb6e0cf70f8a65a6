#pragma once

#include "core/output_stream.h"
#include "formats/jxr/jxr_options.h"
#include "imaging/pixel_layout.h"

namespace QUOR::Impl {

// The components of a pixel as the file names them, at 8 bits and at 16.
enum class JXRPixels {
  kGrey,
  kRgb,
  kBgr,        // Only at 8 bits.
  kWithAlpha,  // Blue comes first at 8 bits, and red at 16.
  kCmyk,
};

// Writes a whole file with jxrlib. The image's samples lie as `pixels` says, low byte first.
void WriteJXRFile(InputOutputStream& stream, const PixelView& image, JXRPixels pixels,
                  const JXREncodeOptions& options);

}  // namespace QUOR::Impl
