#include "imaging/resample/kept_columns.h"

#include <cstring>

namespace QUOR::Impl {

KeptColumns::KeptColumns(SourceWindow& source, const AxisFilter& vertical,
                         const PixelLayout& target, Threading threading, ColumnPlan plan)
    : WindowedRows(source, vertical, target, threading, std::move(plan)),
      keptRows_(plan_.SourceSide().TotalBytes()) {}

const uint8_t* KeptColumns::FetchSource(Range rows) {
  if (keptRowsEnd_ < rows.end) {
    const Range missing = {std::max(keptRowsEnd_, rows.first), rows.end};
    Gather(source_.Fetch(missing), {missing.first, source_.Held().end});
  }
  return keptRows_.data() + rows.first * plan_.SourceSide().rowBytes;
}

// Gathers the kept columns of `sourceRows`, which follow those gathered before, and are all that
// the window holds from the first of them on. It holds nothing after.
void KeptColumns::Gather(const uint8_t* rows, Range sourceRows) {
  const PixelLayout& source = source_.Layout();
  const size_t pixelBytes = source.BytesPerPixel();
  const size_t keptRowBytes = plan_.SourceSide().rowBytes;
  for (uint32_t y = sourceRows.first; y < sourceRows.end; ++y) {
    const uint8_t* from = rows + (y - sourceRows.first) * source.rowBytes;
    uint8_t* to = keptRows_.data() + y * keptRowBytes;
    for (const uint32_t column : plan_.KeptColumns()) {
      std::memcpy(to, from + size_t{column} * pixelBytes, pixelBytes);
      to += pixelBytes;
    }
  }
  keptRowsEnd_ = sourceRows.end;
  source_.Release();
}

}  // namespace QUOR::Impl
