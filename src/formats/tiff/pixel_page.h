#pragma once

#include "formats/tiff/client_io.h"
#include "formats/tiff/encode_options.h"

namespace QUOR::Impl::Tiff {

// Pixels to be stored, and what their samples mean.
struct PixelPage {
  enum class Alpha { kNone, kStraight, kOnWhite };

  PixelView image;
  uint16_t photometric;
  uint32_t colorCount;  // Any further components are extra samples.
  Alpha alpha;          // The last component.
  bool complement;      // Whether the samples are the inverse of what is to be stored.
};

// Sets the fields of the open directory and writes its data: a strip for one bit, else tiles.
void WritePage(OutputFile& file, const PixelPage& page, const TiffEncodeOptions& options);

// Inverts every byte of the layout's pixels.
void ComplementPixels(const PixelLayout& layout, uint8_t* pixels);

}  // namespace QUOR::Impl::Tiff
