#pragma once

#include <memory>
#include <optional>

#include "core/decoder.h"
#include "formats/png/interlaced_passes.h"
#include "formats/png/libpng_context.h"
#include "formats/png/libpng_widener.h"

namespace QUOR::Impl {

// What the chunks before the image data say, and the pixels that the decode options make of them.
struct PngHeader {
  uint8_t sourceBitDepth = 0;
  bool interlaced = false;
  bool hasTransparencyChunk = false;
  Bytes palette;  // With an alpha in each entry if there is a transparency chunk.
  Bytes iccProfile;
  std::optional<uint32_t> background;  // 0xBBGGRR
  Resolution resolution = Resolution::Default();

  PixelLayout layout;
  QUORColorSpace colorSpace = eQUORColorSpaceRGB;
  bool hasAlpha = false;

  uint32_t storedBitsPerPixel = 0;  // In the file.

  // An interlaced image that is widened or resized is read without libpng's transforms, its passes
  // held, and each row widened as it is delivered: through the table for grey or indices, through
  // the widener for several samples a pixel.
  bool holdsPasses = false;
  WideningTable wideningTable;
  std::unique_ptr<LibpngWidener> widener;
};

// Reads up to the image data, and leaves libpng ready to deliver rows of the header's layout, or
// the passes of an image that `holdsPasses`.
PngHeader ReadPngHeader(LibpngContext& libpng, const DecodeOptions& options,
                        const TargetSize& target);

}  // namespace QUOR::Impl
