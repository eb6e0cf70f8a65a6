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

  PixelLayout layout;
  Buffer<uint8_t> samples;
};

// Black is 0 and white 1. A border lets patches reach over the edges without a test.
class FloatPlane {
 public:
  static constexpr ptrdiff_t kBorder = 8;

  explicit FloatPlane(QUORDimension size);

  QUORDimension Size() const { return size_; }
  ptrdiff_t Stride() const { return size_.width + 2 * kBorder; }
  float* At(ptrdiff_t x, ptrdiff_t y) { return &values_[Offset(x, y)]; }
  const float* At(ptrdiff_t x, ptrdiff_t y) const { return &values_[Offset(x, y)]; }

  // Calls fillRows(Range) for bands of rows in parallel, then repeats the edges into the border.
  template <class FillRows>
  void Fill(FillRows fillRows) {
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
  static constexpr uint32_t kBandRows = 48;

  size_t Offset(ptrdiff_t x, ptrdiff_t y) const { return (y + kBorder) * Stride() + x + kBorder; }
  void RepeatEdges(Range rows);

  QUORDimension size_;
  Buffer<float> values_;
};

FloatPlane SamplesToFloatPlane(const PixelLayout& layout, const uint8_t* pixels,
                               uint32_t component);
inline FloatPlane SamplesToFloatPlane(const SamplePlane& plane) {
  return SamplesToFloatPlane(plane.layout, plane.samples.data(), 0);
}
SamplePlane FloatPlaneToSamples(const FloatPlane& plane, uint32_t bitDepth);

// Method 4, by way of samples of the given depth.
SamplePlane ResizePlaneBicubic(const FloatPlane& plane, QUORDimension size, uint32_t bitDepth);

}  // namespace QUOR::Impl
