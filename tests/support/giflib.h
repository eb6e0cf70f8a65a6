#pragma once

// GIF files as giflib reads and writes them.

#include <array>
#include <optional>
#include <string>

#include "support/image.h"

namespace QUOR::Test {

using GifPalette = std::vector<std::array<uint8_t, 3>>;

struct GifControl {
  int disposal = 0;
  int transparentIndex = -1;
  int delay = 0;

  bool operator==(const GifControl&) const = default;
};

struct GifPicture {
  Image indices;  // From top to bottom, interlaced or not.
  QUORPoint origin;
  std::optional<GifControl> control;
  GifPalette palette;  // Empty if it uses the file's.
  bool interlaced = false;
};

struct GifFile {
  QUORDimension size;
  GifPalette palette;
  std::vector<GifPicture> frames;
  int backgroundIndex = 0;
};

std::string GiflibVersion();
// Both throw what giflib refuses.
GifFile ReadWithGiflib(ByteSpan bytes);
ByteVector WriteWithGiflib(const GifFile& file);

// So many different colours.
GifPalette MakeGifPalette(size_t count);

}  // namespace QUOR::Test
