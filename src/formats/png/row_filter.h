#pragma once

#include <span>

#include "base/buffer.h"
#include "quor/png.h"

namespace QUOR::Impl {

// The five filters, by the number that opens a filtered row.
enum class RowFilter : uint8_t { kNone, kSub, kUp, kAverage, kPaeth };

// The filters that an option allows, by rising number.
std::span<const RowFilter> AllowedFilters(QUORPngFilterType type);

struct RowPair {
  const uint8_t* row;
  const uint8_t* above;  // Zeros for the first row of an image.
  size_t size;
  size_t bytesPerPixel;
};

// Writes the filter's number and the filtered row, using the first of the filters that leaves the
// least sum of magnitudes.
void FilterRow(const RowPair& rows, std::span<const RowFilter> filters, uint8_t* filtered);

}  // namespace QUOR::Impl
