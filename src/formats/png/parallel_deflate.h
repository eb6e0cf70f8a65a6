#pragma once

#include <functional>

#include "formats/png/row_filter.h"
#include "imaging/pixel_layout.h"

namespace QUOR::Impl {

// Filters and deflates bands of rows on the pool, each by itself, and joins them into one zlib
// stream. writeChunk gets the data of each IDAT chunk, on the calling thread. The bytes do not
// depend on the number of processors.
void DeflateInParallel(const PixelView& image, std::span<const RowFilter> filters, int level,
                       const std::function<void(ByteView)>& writeChunk);

}  // namespace QUOR::Impl
