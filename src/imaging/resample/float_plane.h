#pragma once

// One component of an image in the two forms between which the detail-preserving enlargement moves.

#include <cstddef>
#include <cstdint>

#include "base/buffer.h"
#include "imaging/pixel_layout.h"
#include "imaging/resample/range.h"
#include "threading/parallel_for.h"

namespace QUOR::Impl {

struct SamplePlane {
  SamplePlane(QUORDimension size, uint32_t bitDepth)
      : layout(PixelLayout::Packed(size, 1, bitDepth)), samples(layout.TotalBytes()) {}

  PixelView View() const { return {layout, samples.data()}; }

  PixelLayout layout;
  Buffer<uint8_t> samples;
};

// Black is 0 and white 1. A border lets patches reach over the edges without a test. A plane keeps
// its memory when it is filled anew, since fresh pages cost more than the arithmetic on them.
class FloatPlane {
 public:
  static constexpr ptrdiff_t kBorder = 8;

  QUORDimension Size() const { return size_; }
  ptrdiff_t Stride() const { return size_.width + 2 * kBorder; }
  float* At(ptrdiff_t x, ptrdiff_t y) { return &values_[Offset(x, y)]; }
  const float* At(ptrdiff_t x, ptrdiff_t y) const { return &values_[Offset(x, y)]; }

  // Takes a new size and calls fillRows(Range) for bands of rows, in parallel.
  template <class FillRows>
  void Fill(QUORDimension size, FillRows fillRows) {
    Reshape(size);
    ForEachBand([&](Range rows) {
      fillRows(rows);
      RepeatEdges(rows);
    });
  }

  template <class Body>
  void ForEachBand(Body body) const {
    const Range rows = {0, size_.height};
    GXThreading::ParallelFor("preserveDetails", rows.PieceCount(kBandRows),
                             [&](size_t band) { body(rows.Piece(band, kBandRows)); });
  }

 private:
  static constexpr uint32_t kBandRows = 64;

  size_t Offset(ptrdiff_t x, ptrdiff_t y) const { return (y + kBorder) * Stride() + x + kBorder; }
  void Reshape(QUORDimension size);
  void RepeatEdges(Range rows);

  QUORDimension size_;
  Buffer<float> values_;
};

void SamplesToFloatPlane(const PixelView& image, uint32_t component, FloatPlane& plane);
SamplePlane FloatPlaneToSamples(const FloatPlane& plane, uint32_t bitDepth);

// Method 4, by way of samples of the given depth.
SamplePlane ResizePlaneBicubic(const FloatPlane& plane, QUORDimension size, uint32_t bitDepth);

}  // namespace QUOR::Impl
