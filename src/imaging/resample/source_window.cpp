#include "imaging/resample/source_window.h"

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

uint32_t SourceWindow::FetchRepeated(Range rows, const uint8_t** row) {
  if (!IsStreamed() || rows.first != held_.end || rows.Count() == 0) return 0;
  if (buffer_.size() < layout_.rowBytes) buffer_ = Buffer<uint8_t>(layout_.rowBytes);
  const uint32_t repeats = source_.decoder->ReadRepeatedRows(buffer_.data(), rows.Count());
  if (repeats == 0) return 0;
  hasRepeats_ = true;
  held_ = {rows.first + repeats - 1, rows.first + repeats};
  firstHeldRow_ = buffer_.data();
  *row = firstHeldRow_;
  return repeats;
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

}  // namespace QUOR::Impl
