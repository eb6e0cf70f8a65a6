#include "imaging/resample/vertical_accumulator.h"

#include "base/byte_order.h"

namespace QUOR::Impl {

VerticalAccumulator::VerticalAccumulator(const PixelLayout& source, const AxisFilter& vertical,
                                         uint32_t targetHeight)
    : layout_(source),
      sampleCount_(source.PackedRowBytes() / source.BytesPerSample()),
      weights_(vertical, {0, targetHeight}),
      targetHeight_(targetHeight) {}

void VerticalAccumulator::Produce(SourceWindow& source, Range targetRows, uint8_t* rows) {
  for (uint32_t target = targetRows.first; target < targetRows.end; ++target) {
    Take(source, weights_.At(target)->End());
    Finish(rows + (target - targetRows.first) * layout_.rowBytes);
  }
}

void VerticalAccumulator::Take(SourceWindow& source, uint32_t end) {
  while (nextSourceRow_ < end) {
    const uint8_t* row = nullptr;
    const uint32_t repeats = source.FetchRepeated({nextSourceRow_, end}, &row);
    if (repeats != 0) {
      AddRun({nextSourceRow_, nextSourceRow_ + repeats}, row);
      nextSourceRow_ += repeats;
      continue;
    }
    const uint32_t fetchRows = source.HasRepeats() ? 1 : SourceWindow::kMinBatchRows;
    const Range fetched = {nextSourceRow_,
                           std::min(nextSourceRow_ + fetchRows, layout_.size.height)};
    row = source.Fetch(fetched);
    for (uint32_t y = fetched.first; y < fetched.end; ++y, row += layout_.rowBytes) {
      AddRun({y, y + 1}, row);
    }
    nextSourceRow_ = fetched.end;
  }
}

void VerticalAccumulator::AddRun(Range run, const uint8_t* row) {
  // Target rows open as the first of their taps arrives.
  for (uint32_t next = firstOpenRow_ + static_cast<uint32_t>(open_.size());
       next < targetHeight_ && weights_.At(next)->first < run.end; ++next) {
    // Half a unit, so that the shift below rounds.
    open_.emplace_back(sampleCount_, int64_t{kWeightOne / 2});
  }
  for (size_t i = 0; i < open_.size(); ++i) {
    const Contribution& taps = *weights_.At(firstOpenRow_ + static_cast<uint32_t>(i));
    const Range under = taps.TapsOver(run);
    int64_t weight = 0;
    for (uint32_t tap = under.first; tap < under.end; ++tap) weight += taps.weights[tap];
    if (weight == 0) continue;
    int64_t* sums = open_[i].data();
    if (layout_.bitDepth == 8) {
      for (size_t s = 0; s < sampleCount_; ++s) sums[s] += weight * row[s];
    } else {
      for (size_t s = 0; s < sampleCount_; ++s) sums[s] += weight * LoadBE<uint16_t>(row + 2 * s);
    }
  }
}

void VerticalAccumulator::Finish(uint8_t* row) {
  const int64_t white = (int64_t{1} << layout_.bitDepth) - 1;
  const int64_t* sums = open_.front().data();
  for (size_t s = 0; s < sampleCount_; ++s) {
    const int64_t sample = std::clamp<int64_t>(sums[s] >> kWeightBits, 0, white);
    if (layout_.bitDepth == 8) {
      row[s] = static_cast<uint8_t>(sample);
    } else {
      StoreBE<uint16_t>(row + 2 * s, static_cast<uint16_t>(sample));
    }
  }
  open_.pop_front();
  ++firstOpenRow_;
}

}  // namespace QUOR::Impl
