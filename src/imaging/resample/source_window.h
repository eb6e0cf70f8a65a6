#pragma once

#include <algorithm>
#include <span>

#include "base/buffer.h"
#include "imaging/resampler.h"

namespace QUOR::Impl {

// Rows that a window holds, from the one that holds the first row asked for. Where a stream has
// passed over a run of alike rows, the run is held as one row: each held row then stands for the
// source rows from its start up to the next one's.
struct HeldRows {
  const uint8_t* pixels;  // The first held row.
  size_t rowBytes;
  uint32_t firstRow;  // Of the source, the first that `pixels` stands for.
  // Empty where each held row is one source row. Otherwise the source row at which each held row
  // starts, `firstRow` first.
  std::span<const uint32_t> runStarts;
  uint32_t end;  // Past the last source row held.

  bool HasRuns() const { return !runStarts.empty(); }
  uint32_t Count() const {
    return HasRuns() ? static_cast<uint32_t>(runStarts.size()) : end - firstRow;
  }
  Range SourceRowsOf(uint32_t index) const {
    if (!HasRuns()) return {firstRow + index, firstRow + index + 1};
    return {runStarts[index], index + 1 < runStarts.size() ? runStarts[index + 1] : end};
  }
  const uint8_t* Row(uint32_t index) const { return pixels + index * rowBytes; }
  // These rows from the one that holds source row `row` on.
  HeldRows From(uint32_t row) const {
    if (!HasRuns()) return {Row(row - firstRow), rowBytes, row, {}, end};
    const auto index = static_cast<uint32_t>(
        std::upper_bound(runStarts.begin(), runStarts.end(), row) - runStarts.begin() - 1);
    return {Row(index), rowBytes, runStarts[index], runStarts.subspan(index), end};
  }
};

// A view that slides down a source image. Of an image in memory it copies nothing; of a decoder's
// it holds the rows last asked for and the rest of their batch.
class SourceWindow {
 public:
  // Enough for a decoder to keep its own threads busy, however few rows the host wants at a time.
  static constexpr uint32_t kMinBatchRows = 64;

  SourceWindow(const PixelLayout& layout, const uint8_t* pixels);
  SourceWindow(const PixelLayout& layout, const DecoderRowSource& source);

  const PixelLayout& Layout() const { return layout_; }
  // The decoder, if the source is one.
  const DecoderRowSource& Rows() const { return source_; }
  // Whether asking for fewer rows at a time saves memory.
  bool IsStreamed() const { return source_.decoder != nullptr && source_.readInBatches; }

  // A window is read through one of the two fetches only, whose ranges neither move up nor skip a
  // row. What they answer is valid until the next call.
  //
  // The first of `rows`, each source row held by itself.
  const uint8_t* Fetch(Range rows);
  // `rows` and the rest of their batch, in which the stream may have passed over runs of alike
  // rows, up to the image's end. A run that the first of `rows` falls in is held from its start.
  HeldRows FetchRuns(Range rows);
  // Whether the stream has told of a run. Its other rows are then read as they are asked for, not
  // in batches, so that a run that comes soon after them is not read whole.
  bool HasRepeats() const { return hasRepeats_; }
  // The rows held: those that the last Fetch asked for, and the rest of their batch after them.
  Range Held() const { return held_; }
  // Lets go of the rows held. The next Fetch starts after them.
  void Release() {
    buffer_ = {};
    runStarts_.clear();
    held_.first = held_.end;
  }

 private:
  uint32_t NextBatchSize(uint32_t missingRows) const;
  void Advance(Range rows);
  void AdvanceRuns(Range rows);
  // Of the rows held by FetchRuns, the one that holds source row `row`.
  size_t RunOf(uint32_t row) const;
  // Room for `rows` held rows, keeping those held.
  void MakeRoom(size_t rows);
  uint8_t* EndOfHeldRows() { return buffer_.data() + runStarts_.size() * layout_.rowBytes; }

  PixelLayout layout_;
  DecoderRowSource source_;
  Buffer<uint8_t> buffer_;
  Range held_;
  const uint8_t* firstHeldRow_ = nullptr;
  // Of FetchRuns: the source row at which each row of the buffer starts.
  Vector<uint32_t> runStarts_;
  bool hasRepeats_ = false;
};

}  // namespace QUOR::Impl
