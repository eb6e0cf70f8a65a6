#pragma once

// libpng as the judge of PNG files. What it refuses throws std::runtime_error.

#include <functional>
#include <optional>
#include <string>

#include "support/image.h"

namespace QUOR::Test {

enum class LibpngPixels {
  kAsStored,  // Indices stay indices, and small samples stay packed.
  kExpanded,  // Colours of 8 or 16 bits, with alpha if the file has any transparency.
  kRgba8,
};

Image ReadWithLibpng(ByteSpan file, LibpngPixels pixels = LibpngPixels::kExpanded);

// Grey or RGB, with or without alpha, from an image in the natural order without filler.
ByteVector WriteWithLibpng(const Image& image, bool interlaced = false);

// Any PNG that libpng writes, each row given as the file packs it, with filter None and the
// strongest compression.
struct PngPlan {
  QUORDimension size;
  int colorType = 0;  // libpng's
  int bitDepth = 8;
  bool interlaced = false;
  ByteVector palette = {};           // Red, green and blue of each entry.
  ByteVector alphas = {};            // Of the first palette entries.
  std::optional<uint16_t> key = {};  // The transparent grey, or the colour of it in all three.
};
ByteVector WriteWithLibpng(const PngPlan& plan,
                           const std::function<const uint8_t*(uint32_t y)>& row);

// A file taken apart and put together again, to look at its chunks or to change them.
struct PngChunk {
  std::string name;
  ByteVector data;
};
std::vector<PngChunk> SplitPng(ByteSpan file);
ByteVector JoinPng(const std::vector<PngChunk>& chunks);

}  // namespace QUOR::Test
