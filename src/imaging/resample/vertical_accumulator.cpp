#include "imaging/resample/vertical_accumulator.h"

#include "base/byte_order.h"

namespace QUOR::Impl {
namespace {

// As many rows as a decoder delivers at a time anyway, so that none is asked for twice.
constexpr uint32_t kRowsPerFetch = 64;

}  // namespace

VerticalAccumulator::VerticalAccumulator(const PixelLayout& source, const AxisFilter& vertical,
                                         uint32_t targetHeight)
    : layout_(source),
      sampleCount_(source.PackedRowBytes() / source.BytesPerSample()),
      weights_(vertical, {0, targetHeight}),
      targetHeight_(targetHeight) {}

void VerticalAccumulator::Produce(SourceWindow& source, Range targetRows, uint8_t* rows) {
  for (uint32_t target = targetRows.first; target < targetRows.end; ++target) {
    const Contribution& taps = *weights_.At(target);
    while (nextSourceRow_ < taps.first + taps.count) {
      const Range fetched = {nextSourceRow_,
                             std::min(nextSourceRow_ + kRowsPerFetch, layout_.size.height)};
      const uint8_t* row = source.Fetch(fetched);
      for (uint32_t y = fetched.first; y < fetched.end; ++y, row += layout_.rowBytes) {
        AddRow(y, row);
      }
      nextSourceRow_ = fetched.end;
    }
    Finish(rows + (target - targetRows.first) * layout_.rowBytes);
  }
}

void VerticalAccumulator::AddRow(uint32_t sourceRow, const uint8_t* row) {
  // Target rows open as the first of their taps arrives.
  for (uint32_t next = firstOpenRow_ + static_cast<uint32_t>(open_.size());
       next < targetHeight_ && weights_.At(next)->first <= sourceRow; ++next) {
    // Half a unit, so that the shift below rounds.
    open_.emplace_back(sampleCount_, int64_t{kWeightOne / 2});
  }
  for (size_t i = 0; i < open_.size(); ++i) {
    const Contribution& taps = *weights_.At(firstOpenRow_ + static_cast<uint32_t>(i));
    if (sourceRow < taps.first || sourceRow >= taps.first + taps.count) continue;
    const int64_t weight = taps.weights[sourceRow - taps.first];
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
