#include "imaging/resample/vertical_accumulator.h"

#include <cstdlib>
#include <type_traits>

#include "base/byte_order.h"
#include "base/lanes.h"

namespace QUOR::Impl {
namespace {

// Adds `weight` times each of `count` bytes to its sum, eight at a time: the products of two 16-bit
// numbers, whose low and high halves make 32 bits.
void AddWeighted8(int32_t* sums, int16_t weight, const uint8_t* row, size_t count) {
  using L = Sse2;
  const L::V weights = L::Set16(weight);
  size_t s = 0;
  for (; s + 8 <= count; s += 8) {
    const L::V samples = L::LoadWidened8(row + s);
    const L::V low = L::MultiplyLow16(samples, weights);
    const L::V high = L::MultiplyHigh16(samples, weights);
    L::Store(sums + s, L::Add32(L::Load(sums + s), L::InterleaveLow16(low, high)));
    L::Store(sums + s + 4, L::Add32(L::Load(sums + s + 4), L::InterleaveHigh16(low, high)));
  }
  for (; s < count; ++s) sums[s] += int32_t{weight} * row[s];
}

}  // namespace

VerticalAccumulator::VerticalAccumulator(const PixelLayout& source, const AxisFilter& vertical,
                                         uint32_t targetHeight)
    : layout_(source),
      sampleCount_(source.PackedRowBytes() / source.BytesPerSample()),
      weights_(vertical, {0, targetHeight}),
      targetHeight_(targetHeight) {
  int64_t mostWeight = 0;
  for (uint32_t target = 0; target < targetHeight; ++target) {
    const Contribution& taps = *weights_.At(target);
    int64_t weight = 0;
    for (uint32_t tap = 0; tap < taps.count; ++tap) weight += std::abs(taps.weights[tap]);
    mostWeight = std::max(mostWeight, weight);
  }
  const int64_t mostSum = kWeightOne / 2 + mostWeight * UINT8_MAX;
  if (source.bitDepth != 8 || mostSum > INT32_MAX) open_.emplace<Rows<int64_t>>();
}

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
  std::visit([&](auto& open) { AddRunTo(open, run, row); }, open_);
}

template <class Sum>
void VerticalAccumulator::AddRunTo(Rows<Sum>& open, Range run, const uint8_t* row) {
  // Target rows open as the first of their taps arrives.
  for (uint32_t next = firstOpenRow_ + static_cast<uint32_t>(open.size());
       next < targetHeight_ && weights_.At(next)->first < run.end; ++next) {
    // Half a unit, so that the shift below rounds.
    open.emplace_back(sampleCount_, Sum{kWeightOne / 2});
  }
  for (size_t i = 0; i < open.size(); ++i) {
    const Contribution& taps = *weights_.At(firstOpenRow_ + static_cast<uint32_t>(i));
    const Range under = taps.TapsOver(run);
    int64_t weight = 0;
    for (uint32_t tap = under.first; tap < under.end; ++tap) weight += taps.weights[tap];
    if (weight == 0) continue;
    Sum* sums = open[i].data();
    if (layout_.bitDepth != 8) {
      for (size_t s = 0; s < sampleCount_; ++s) sums[s] += weight * LoadBE<uint16_t>(row + 2 * s);
      continue;
    }
    // A single row's weight is one of the table's, which fits in 16 bits; a run's may not.
    if constexpr (std::is_same_v<Sum, int32_t>) {
      if (weight >= INT16_MIN && weight <= INT16_MAX) {
        AddWeighted8(sums, static_cast<int16_t>(weight), row, sampleCount_);
        continue;
      }
    }
    const auto wide = static_cast<Sum>(weight);
    for (size_t s = 0; s < sampleCount_; ++s) sums[s] += wide * Sum{row[s]};
  }
}

void VerticalAccumulator::Finish(uint8_t* row) {
  std::visit([&](auto& open) { FinishFrom(open, row); }, open_);
}

template <class Sum>
void VerticalAccumulator::FinishFrom(Rows<Sum>& open, uint8_t* row) {
  const int64_t white = (int64_t{1} << layout_.bitDepth) - 1;
  const Sum* sums = open.front().data();
  for (size_t s = 0; s < sampleCount_; ++s) {
    const int64_t sample = std::clamp<int64_t>(sums[s] >> kWeightBits, 0, white);
    if (layout_.bitDepth == 8) {
      row[s] = static_cast<uint8_t>(sample);
    } else {
      StoreBE<uint16_t>(row + 2 * s, static_cast<uint16_t>(sample));
    }
  }
  open.pop_front();
  ++firstOpenRow_;
}

}  // namespace QUOR::Impl
