#include "imaging/resample/vertical_accumulator.h"

#include <algorithm>
#include <cstdlib>
#include <type_traits>

#include "base/byte_order.h"
#include "imaging/resample/weighted_add.h"
#include "platform/processor.h"

namespace QUOR::Impl {
VerticalAccumulator::VerticalAccumulator(const PixelLayout& source, const AxisFilter& vertical,
                                         uint32_t targetHeight)
    : layout_(source),
      sampleCount_(source.PackedRowBytes() / source.BytesPerSample()),
      weights_(vertical, {0, targetHeight}),
      targetHeight_(targetHeight),
      addWeighted8_(UseAvx2() ? AddWeighted8<Avx2> : AddWeighted8<Sse2>) {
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

// A few rows are fetched at a time, so that the window stays small, and one at a time once the
// stream has told of a run. A run is added no further than `end`, so that it opens no more target
// rows than a single row would; the rest of it stays held for the next call.
void VerticalAccumulator::Take(SourceWindow& source, uint32_t end) {
  while (nextSourceRow_ < end) {
    const uint32_t fetchRows = source.HasRepeats() ? 1 : SourceWindow::kMinBatchRows;
    const Range fetched = {nextSourceRow_,
                           std::min(nextSourceRow_ + fetchRows, layout_.size.height)};
    const HeldRows held = source.FetchRuns(fetched);
    for (uint32_t i = 0; nextSourceRow_ < fetched.end;) {
      const Range rows = held.SourceRowsOf(i);
      if (rows.Count() > 1) {
        const Range added = {std::max(rows.first, nextSourceRow_),
                             std::min(rows.end, std::max(end, nextSourceRow_ + 1))};
        AddRun(added, held.Row(i));
        nextSourceRow_ = added.end;
        if (added.end != rows.end) break;
        ++i;
        continue;
      }
      // Single rows lie one after another, up to the next run.
      uint32_t count = 1;
      while (rows.first + count < fetched.end && held.SourceRowsOf(i + count).Count() == 1) ++count;
      AddRows({rows.first, rows.first + count}, held.Row(i), held.rowBytes);
      nextSourceRow_ = rows.first + count;
      i += count;
    }
  }
}

void VerticalAccumulator::AddRun(Range run, const uint8_t* row) {
  std::visit([&](auto& open) { AddRunTo(open, run, row); }, open_);
}

// Target rows open as the first of their taps arrives.
template <class Sum>
void VerticalAccumulator::OpenRowsBefore(Rows<Sum>& open, uint32_t end) {
  for (uint32_t next = NextToOpen(open); next < targetHeight_ && weights_.At(next)->first < end;
       ++next) {
    // Half a unit, so that the shift below rounds.
    open.emplace_back(sampleCount_, Sum{kWeightOne / 2});
  }
}

void VerticalAccumulator::AddRows(Range rows, const uint8_t* first, size_t rowBytes) {
  auto* open = std::get_if<Rows<int32_t>>(&open_);
  if (open == nullptr || layout_.bitDepth != 8) {
    for (uint32_t y = rows.first; y < rows.end; ++y, first += rowBytes) AddRun({y, y + 1}, first);
    return;
  }
  // A group of rows adds to the same open target rows, so that none opens before its first tap.
  for (uint32_t y = rows.first; y < rows.end;) {
    OpenRowsBefore(*open, y + 1);
    uint32_t end = std::min<uint32_t>(rows.end, y + kMostWeightedRows);
    const uint32_t next = NextToOpen(*open);
    if (next < targetHeight_) end = std::min(end, std::max(y + 1, weights_.At(next)->first));
    for (size_t i = 0; i < open->size(); ++i) {
      const Contribution& taps = *weights_.At(firstOpenRow_ + static_cast<uint32_t>(i));
      const Range under = taps.TapsOver({y, end});
      WeightedRow weighted[kMostWeightedRows];
      size_t count = 0;
      for (uint32_t tap = under.first; tap < under.end; ++tap) {
        if (taps.weights[tap] == 0) continue;
        const uint32_t row = taps.first + taps.OffsetOf(tap);
        weighted[count++] = {first + (row - rows.first) * rowBytes, taps.weights[tap]};
      }
      if (count != 0) addWeighted8_((*open)[i].data(), {weighted, count}, sampleCount_);
    }
    y = end;
  }
}

template <class Sum>
void VerticalAccumulator::AddRunTo(Rows<Sum>& open, Range run, const uint8_t* row) {
  OpenRowsBefore(open, run.end);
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
        const WeightedRow weighted = {row, static_cast<int16_t>(weight)};
        addWeighted8_(sums, {&weighted, 1}, sampleCount_);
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
