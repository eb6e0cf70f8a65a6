#pragma once

#include "imaging/resample/range.h"

namespace QUOR::Impl {

// One way in which the separable resampler brings the source rows to its tiles: windowed rows,
// summed rows or kept columns. It is chosen once, as the first source rows arrive.
class RowWay {
 public:
  virtual ~RowWay() = default;

  // Writes the target rows `rows`; each range starts where the last one ended.
  virtual void WriteRows(uint8_t* destination, Range rows) = 0;
};

}  // namespace QUOR::Impl
