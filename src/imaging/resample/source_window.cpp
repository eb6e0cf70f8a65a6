#include "imaging/resample/source_window.h"

#include <algorithm>
#include <cstring>

namespace QUOR::Impl {

SourceWindow::SourceWindow(const PixelLayout& layout, const uint8_t* pixels)
    : layout_(layout), held_{0, layout.size.height}, firstHeldRow_(pixels) {}

SourceWindow::SourceWindow(const PixelLayout& layout, const DecoderRowSource& source)
    : layout_(layout), source_(source) {}

const uint8_t* SourceWindow::Fetch(Range rows) {
  if (rows.end > held_.end) Advance(rows);
  return firstHeldRow_ + (rows.first - held_.first) * layout_.rowBytes;
}

HeldRows SourceWindow::FetchRuns(Range rows) {
  if (!IsStreamed()) {
    return {.pixels = Fetch(rows),
            .rowBytes = layout_.rowBytes,
            .firstRow = rows.first,
            .end = held_.end};
  }
  if (rows.end > held_.end) AdvanceRuns(rows);
  const bool hasRuns = runStarts_.size() != held_.Count();
  const HeldRows all = {.pixels = buffer_.data(),
                        .rowBytes = layout_.rowBytes,
                        .firstRow = held_.first,
                        .runStarts = hasRuns ? std::span(runStarts_) : std::span<const uint32_t>(),
                        .end = held_.end};
  return all.From(rows.first);
}

size_t SourceWindow::RunOf(uint32_t row) const {
  return std::upper_bound(runStarts_.begin(), runStarts_.end(), row) - runStarts_.begin() - 1;
}

uint32_t SourceWindow::NextBatchSize(uint32_t missingRows) const {
  const uint32_t remaining = layout_.size.height - held_.end;
  if (!source_.readInBatches) return remaining;
  if (hasRepeats_ && source_.batchMultiple <= 1) return std::min(missingRows, remaining);
  const uint64_t wanted =
      RoundUp<uint64_t>(std::max(missingRows, kMinBatchRows), std::max(source_.batchMultiple, 1u));
  return static_cast<uint32_t>(std::min<uint64_t>(wanted, remaining));
}

// Moves the rows that are still needed to the front of the buffer and reads a batch behind them.
void SourceWindow::Advance(Range rows) {
  const uint32_t batchRows = NextBatchSize(rows.end - held_.end);
  const Range next = {rows.first, held_.end + batchRows};
  const size_t keptBytes = (held_.end - rows.first) * layout_.rowBytes;
  const size_t nextBytes = CheckedMultiply(next.Count(), layout_.rowBytes);

  // The kept rows may lie in the old buffer, which therefore lives until they have been moved.
  Buffer<uint8_t> outgrown;
  if (nextBytes > buffer_.size()) outgrown = std::exchange(buffer_, Buffer<uint8_t>(nextBytes));
  if (keptBytes > 0) {
    const uint8_t* kept = firstHeldRow_ + (rows.first - held_.first) * layout_.rowBytes;
    std::memmove(buffer_.data(), kept, keptBytes);
  }
  firstHeldRow_ = buffer_.data();
  held_ = next;
  source_.decoder->ReadRows(buffer_.data() + keptBytes, batchRows);
}

// Keeps the held rows from the one that holds the first of `rows`, and reads a batch behind them,
// asking the stream for a run before each read once it has told of one.
void SourceWindow::AdvanceRuns(Range rows) {
  const size_t kept = rows.first < held_.end ? RunOf(rows.first) : runStarts_.size();
  if (kept != 0) {
    std::memmove(buffer_.data(), buffer_.data() + kept * layout_.rowBytes,
                 (runStarts_.size() - kept) * layout_.rowBytes);
    runStarts_.erase(runStarts_.begin(), runStarts_.begin() + static_cast<ptrdiff_t>(kept));
  }
  held_.first = runStarts_.empty() ? held_.end : runStarts_.front();
  const uint32_t batchEnd = held_.end + NextBatchSize(rows.end - held_.end);
  // Every read adds at most one held row for each row that it passes, but for a read rounded up
  // to the batches' multiple after a run.
  MakeRoom(runStarts_.size() + (batchEnd - held_.end));

  RowSource& decoder = *source_.decoder;
  const uint32_t height = layout_.size.height;
  while (held_.end < batchEnd) {
    const uint32_t repeats = decoder.ReadRepeatedRows(EndOfHeldRows(), height - held_.end);
    if (repeats != 0) {
      hasRepeats_ = true;
      runStarts_.push_back(held_.end);
      held_.end += repeats;
      continue;
    }
    uint32_t readRows = batchEnd - held_.end;
    if (hasRepeats_) {
      readRows = source_.batchMultiple <= 1
                     ? 1
                     : std::min(RoundUp(readRows, source_.batchMultiple), height - held_.end);
    }
    MakeRoom(runStarts_.size() + readRows);
    decoder.ReadRows(EndOfHeldRows(), readRows);
    for (uint32_t row = held_.end; row < held_.end + readRows; ++row) runStarts_.push_back(row);
    held_.end += readRows;
  }
  firstHeldRow_ = buffer_.data();
}

void SourceWindow::MakeRoom(size_t rows) {
  const size_t bytes = CheckedMultiply(rows, layout_.rowBytes);
  if (bytes <= buffer_.size()) return;
  Buffer<uint8_t> grown(bytes);
  std::copy_n(buffer_.data(), runStarts_.size() * layout_.rowBytes, grown.data());
  buffer_ = std::move(grown);
}

}  // namespace QUOR::Impl
