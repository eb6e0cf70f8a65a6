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
  const uint8_t* FetchSource(Range rows) override;
  void Gather(const uint8_t* rows, Range sourceRows);

  Buffer<uint8_t> keptRows_;  // Of the whole source, the plan's source side.
  uint32_t keptRowsEnd_ = 0;  // Past the last row gathered.
};

}  // namespace QUOR::Impl
