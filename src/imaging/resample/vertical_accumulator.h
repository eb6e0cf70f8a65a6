#pragma once

#include <deque>
#include <variant>

#include "imaging/resample/axis_filter.h"
#include "imaging/resample/source_window.h"
#include "imaging/resample/weighted_add.h"

namespace QUOR::Impl {

// The vertical pass of a strong reduction from a stream, one source row at a time.
//
// A target row may draw on thousands of source rows, and a window that held them all would grow
// with the ratio. Instead each target row keeps a sum for every sample of a source row, which the
// source rows add to as they arrive; no more target rows are open at once than the filter's taps
// overlap. The sums are whole numbers, so their order changes nothing: the rows come out as the
// tiles would have made them, and a run of rows that a stream says are all alike is added once,
// weighted by the sum of its weights.
class VerticalAccumulator {
  template <class Sum>
  using Rows = std::deque<Vector<Sum>, ClientAllocator<Vector<Sum>>>;

 public:
  VerticalAccumulator(const PixelLayout& source, const AxisFilter& vertical, uint32_t targetHeight);

  // Writes the next target rows, filtered down the columns only, into `rows`, the source layout's
  // rowBytes apart.
  void Produce(SourceWindow& source, Range targetRows, uint8_t* rows);
  // Adds the source rows up to the last that the first target row draws on, as Produce would.
  void TakeFirstRows(SourceWindow& source) { Take(source, weights_.At(0)->End()); }

 private:
  // Adds the source rows up to `end`.
  void Take(SourceWindow& source, uint32_t end);
  // Adds `row` for each of the source rows `run`, which are all alike, weighted once by the sum of
  // their weights.
  void AddRun(Range run, const uint8_t* row);
  template <class Sum>
  void AddRunTo(Rows<Sum>& open, Range run, const uint8_t* row);
  // Adds the source rows `rows`, which are not alike and lie `rowBytes` apart from `first` on.
  void AddRows(Range rows, const uint8_t* first, size_t rowBytes);
  template <class Sum>
  void OpenRowsBefore(Rows<Sum>& open, uint32_t end);
  template <class Sum>
  uint32_t NextToOpen(const Rows<Sum>& open) const {
    return firstOpenRow_ + static_cast<uint32_t>(open.size());
  }
  void Finish(uint8_t* row);
  template <class Sum>
  void FinishFrom(Rows<Sum>& open, uint8_t* row);

  PixelLayout layout_;
  size_t sampleCount_;  // In a row, filler included.
  WeightTable weights_;
  uint32_t targetHeight_;
  uint32_t nextSourceRow_ = 0;
  uint32_t firstOpenRow_ = 0;  // Of the target, the first of `open_`.
  // A sum for every sample of each open target row. Those of 8-bit samples fit in 32 bits wherever
  // no row's weights add up, in magnitude, past what 32 bits hold of 255 of each, and are then
  // added a vector at a time, by the widest instance that the processor runs.
  std::variant<Rows<int32_t>, Rows<int64_t>> open_;
  void (*addWeighted8_)(int32_t* sums, std::span<const WeightedRow> rows, size_t count);
};

}  // namespace QUOR::Impl
