#pragma once

#include "imaging/resample/windowed_rows.h"

namespace QUOR::Impl {

// Windowed rows of the plan's kept columns only. Where the target columns draw on few of the
// source's and each source row makes several target rows, the kept columns are gathered side by
// side as the rows arrive, and the window lets go of each batch once it is gathered.
class KeptColumns final : public WindowedRows {
 public:
  KeptColumns(SourceWindow& source, const AxisFilter& vertical, const PixelLayout& target,
              Threading threading, ColumnPlan plan);

 private:
  HeldRows FetchSource(Range rows) override;
  void Gather(const HeldRows& rows);

  // Of the whole source, the plan's source side, with a run of alike rows gathered once.
  Buffer<uint8_t> keptRows_;
  Vector<uint32_t> keptStarts_;  // The source row at which each kept row starts.
  uint32_t keptRowsEnd_ = 0;     // Past the last row gathered.
};

}  // namespace QUOR::Impl
