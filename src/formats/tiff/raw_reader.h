#pragma once

// The raw mode: the caller's thread reads strips or tiles as they are stored, and the pool
// decompresses them into their places.

#include "formats/tiff/image_info.h"
#include "formats/tiff/reduction.h"
#include "imaging/resample/range.h"

namespace QUOR::Impl::Tiff {

// Delivers the image's `rows`, which begin and end with a strile or the image, packed and reduced.
// Throws eQUORErrorEndOfData if the file ends too early, and eQUORErrorFailed for damaged data.
void DecodeRawStriles(InputFile& file, const TiffImageInfo& info, Range rows, Reduction reduction,
                      uint8_t* pixels);

}  // namespace QUOR::Impl::Tiff
