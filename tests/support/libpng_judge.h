#pragma once

// libpng as the judge of PNG files. What it refuses throws std::runtime_error.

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

// A file taken apart and put together again, to look at its chunks or to change them.
struct PngChunk {
  std::string name;
  ByteVector data;
};
std::vector<PngChunk> SplitPng(ByteSpan file);
ByteVector JoinPng(const std::vector<PngChunk>& chunks);

}  // namespace QUOR::Test
