#pragma once

// The decode modes in which libtiff decompresses. Both deliver the whole image, and throw
// eQUORErrorFailed for damaged data unless told to go on.

#include "formats/tiff/image_info.h"

namespace QUOR::Impl::Tiff {

void ReadAsRgba(InputFile& file, const TiffImageInfo& info, bool stopOnError, uint8_t* pixels);

// Rows and tiles that are passed over count as if all their bytes were 0xFF.
void ReadThroughLibtiff(InputFile& file, const TiffImageInfo& info, bool stopOnError,
                        uint8_t* pixels);

}  // namespace QUOR::Impl::Tiff
