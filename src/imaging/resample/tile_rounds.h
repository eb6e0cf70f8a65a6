#pragma once

#include "base/buffer.h"
#include "imaging/resample/column_plan.h"
#include "imaging/resampler.h"

namespace QUOR::Impl {

// Rows of the source that a round of target rows is made from, filtered down the columns already
// or not.
struct Round {
  Range rows;  // Of the target.
  const WeightTable& weights;
  uint32_t firstSourceRow;
  const uint8_t* source;  // Its first row, as the plan's source side lays it out.
  uint8_t* destination;   // The first of `rows`.
};

// Cuts a round into tiles, which are independent of each other, and filters them on the pool or
// on the calling thread. Their scratch is kept from round to round.
class TileRounds {
 public:
  TileRounds(const PixelLayout& target, Threading threading)
      : target_(target), threading_(threading) {}

  void Run(const ColumnPlan& plan, const Round& round);

 private:
  Tile DescribeTile(const ColumnPlan& plan, const Round& round, size_t index,
                    uint8_t* scratch) const;

  PixelLayout target_;
  Threading threading_;
  AlignedBuffer<uint8_t> scratch_;
};

}  // namespace QUOR::Impl
