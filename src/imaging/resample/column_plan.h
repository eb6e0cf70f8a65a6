#pragma once

#include "imaging/pixel_layout.h"
#include "imaging/resample/axis_filter.h"

namespace QUOR::Impl {

// How the tiles filter across: the column weights, the source columns that they read, and the
// scratch that a tile needs for them. It is made once the first source rows have arrived, and does
// not change after.
class ColumnPlan {
 public:
  // Where `mayKeepColumns` and the target columns draw on few of the source's, as in a reduction
  // by tens of thousands, the plan keeps only those columns: the rows are then filtered down them
  // alone, gathered side by side, and the weights count the kept columns.
  static ColumnPlan Make(const AxisFilter& horizontal, const PixelLayout& source,
                         const PixelLayout& target, bool mayKeepColumns);

  const WeightTable& Weights() const { return weights_; }
  // The source columns that the kept ones are, in order; none where all are read.
  std::span<const uint32_t> KeptColumns() const { return keptColumns_; }
  bool KeepsColumns() const { return !keptColumns_.empty(); }
  // What the tiles read: the source, or its kept columns.
  const PixelLayout& SourceSide() const { return sourceSide_; }

  uint32_t TileWidth() const { return tileWidth_; }
  size_t ScratchRowBytes() const { return scratchRowBytes_; }
  uint32_t PieceWidth() const { return pieceWidth_; }
  size_t SumBytes() const { return sumBytes_; }  // For tiles that take the source in pieces.

 private:
  ColumnPlan(WeightTable weights, Vector<uint32_t> keptColumns, const PixelLayout& sourceSide,
             const PixelLayout& target);

  WeightTable weights_;
  Vector<uint32_t> keptColumns_;
  PixelLayout sourceSide_;
  uint32_t tileWidth_ = 0;
  size_t scratchRowBytes_ = 0;
  uint32_t pieceWidth_ = 0;
  size_t sumBytes_ = 0;
};

}  // namespace QUOR::Impl
