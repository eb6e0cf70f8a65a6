#include "imaging/resample/kept_columns.h"

#include <algorithm>
#include <cstring>

namespace QUOR::Impl {

KeptColumns::KeptColumns(SourceWindow& source, const AxisFilter& vertical,
                         const PixelLayout& target, Threading threading, ColumnPlan plan)
    : WindowedRows(source, vertical, target, threading, std::move(plan)),
      keptRows_(plan_.SourceSide().TotalBytes()) {}

HeldRows KeptColumns::FetchSource(Range rows) {
  if (keptRowsEnd_ < rows.end)
    Gather(source_.FetchRuns({std::max(keptRowsEnd_, rows.first), rows.end}));
  const size_t keptRowBytes = plan_.SourceSide().rowBytes;
  if (keptStarts_.size() == keptRowsEnd_) {
    return {.pixels = keptRows_.data() + rows.first * keptRowBytes,
            .rowBytes = keptRowBytes,
            .firstRow = rows.first,
            .end = keptRowsEnd_};
  }
  const size_t first = std::upper_bound(keptStarts_.begin(), keptStarts_.end(), rows.first) -
                       keptStarts_.begin() - 1;
  return {.pixels = keptRows_.data() + first * keptRowBytes,
          .rowBytes = keptRowBytes,
          .firstRow = keptStarts_[first],
          .runStarts = std::span(keptStarts_).subspan(first),
          .end = keptRowsEnd_};
}

// Gathers the kept columns of `rows`, which follow those gathered before, and are all that the
// window holds from the first of them on. It holds nothing after.
void KeptColumns::Gather(const HeldRows& rows) {
  const size_t pixelBytes = source_.Layout().BytesPerPixel();
  const size_t keptRowBytes = plan_.SourceSide().rowBytes;
  for (uint32_t i = 0; i < rows.Count(); ++i) {
    const uint8_t* from = rows.Row(i);
    uint8_t* to = keptRows_.data() + keptStarts_.size() * keptRowBytes;
    for (const uint32_t column : plan_.KeptColumns()) {
      std::memcpy(to, from + size_t{column} * pixelBytes, pixelBytes);
      to += pixelBytes;
    }
    keptStarts_.push_back(rows.SourceRowsOf(i).first);
  }
  keptRowsEnd_ = rows.end;
  source_.Release();
}

}  // namespace QUOR::Impl
