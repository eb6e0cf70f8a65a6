/*
 * Serves source rows from a copy that holds only the plan's columns. FetchSource has Gather add
 * the rows past those already copied, then returns a view into the copy. Gather stores a run of
 * alike rows once and then releases the window.
 */
#include "imaging/resample/kept_columns.h"

#include <algorithm>
#include <cstring>

namespace QUOR::Impl {

KeptColumns::KeptColumns(SourceWindow& source, const AxisFilter& vertical,
                         const PixelLayout& target, Threading threading, ColumnPlan plan)
    : WindowedRows(source, vertical, target, threading, std::move(plan)),
      keptRows_(plan_.SourceSide().TotalBytes()) {}

HeldRows KeptColumns::FetchSource(Range rows) {
  if (keptRowsEnd_ < rows.end) {
    Gather(source_.FetchRuns({std::max(keptRowsEnd_, rows.first), rows.end}));
  }
  // An equal count means that kept row i is source row i. If rows 0 to 2 are alike and row 3
  // differs, the starts are 0 and 3: two starts against an end of 4, so they must be passed on.
  const bool hasRuns = keptStarts_.size() != keptRowsEnd_;
  const HeldRows all = {.pixels = keptRows_.data(),
                        .rowBytes = plan_.SourceSide().rowBytes,
                        .firstRow = 0,
                        .runStarts = hasRuns ? std::span(keptStarts_) : std::span<const uint32_t>(),
                        .end = keptRowsEnd_};
  return all.From(rows.first);
}

// Gathers the kept columns of `rows`, which follow those gathered before, and are all that the
// window holds from the first of them on. It holds nothing after.
void KeptColumns::Gather(const HeldRows& rows) {
  const size_t pixelBytes = source_.Layout().BytesPerPixel();
  const size_t keptRowBytes = plan_.SourceSide().rowBytes;
  for (uint32_t i = 0; i < rows.Count(); ++i) {
    const uint8_t* from = rows.Row(i);
    // The number of starts is also the index of the next free row, so a start is added only after
    // its row is copied.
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
