#pragma once

#include "base/buffer.h"
#include "imaging/resampler.h"

namespace QUOR::Impl {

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

  // The first of `rows`, valid until the next call. Ranges neither move up nor skip a row.
  const uint8_t* Fetch(Range rows);
  // Where a stream says that the first of `rows` and some after it are one row, and none of them is
  // held yet: points `row` at it, valid until the next call, and answers how many they are, of
  // which the last is then held. Otherwise 0, and nothing changes.
  uint32_t FetchRepeated(Range rows, const uint8_t** row);
  // Whether the stream has told of a run. Its other rows are then read as they are asked for, not
  // in batches, so that a run that comes soon after them is not read whole.
  bool HasRepeats() const { return hasRepeats_; }
  // The rows held: those that the last Fetch asked for, and the rest of their batch after them.
  Range Held() const { return held_; }
  // Lets go of the rows held. The next Fetch starts after them.
  void Release() {
    buffer_ = {};
    held_.first = held_.end;
  }

 private:
  uint32_t NextBatchSize(uint32_t missingRows) const;
  void Advance(Range rows);

  PixelLayout layout_;
  DecoderRowSource source_;
  Buffer<uint8_t> buffer_;
  Range held_;
  const uint8_t* firstHeldRow_ = nullptr;
  bool hasRepeats_ = false;
};

}  // namespace QUOR::Impl
