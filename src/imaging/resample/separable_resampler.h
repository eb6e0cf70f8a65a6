#pragma once

#include "imaging/resample/axis_filter.h"
#include "imaging/resample/row_way.h"
#include "imaging/resample/source_window.h"
#include "imaging/resampler.h"

namespace QUOR::Impl {

// Runs a pair of filters over an image, the vertical one first.
//
// The target is made in rounds. A round brings the source rows that it needs to its tiles, on the
// calling thread, in one of three ways (windowed_rows.h, summed_rows.h, kept_columns.h), and cuts
// its target rows into tiles, which are independent of each other.
class SeparableResampler final : public Resampler {
 public:
  SeparableResampler(SourceWindow source, const PixelLayout& target, FilterPair filters,
                     Threading threading);

 private:
  void WriteRows(uint8_t* destination, Range rows) override;
  std::unique_ptr<RowWay> Begin(Range rows);

  SourceWindow source_;
  PixelLayout target_;
  FilterPair filters_;
  Threading threading_;
  // Chosen as the first rows are written, and kept to the end. Creation costs nothing.
  std::unique_ptr<RowWay> way_;
};

}  // namespace QUOR::Impl
