#pragma once

// Cubic convolution for reducing, with the kernel widened by the ratio.

#include "jpeg/allocator.h"

namespace GXJPEG::Impl::inline Decoding {

// The source samples that make one output sample.
struct ResampleWeight {
  uint32_t End() const { return first + count; }

  const int16_t* coefficients;  // In units of 1 / 16384.
  uint32_t first;
  uint32_t count;
};

// The weights of one direction. Neither end of a window ever moves backwards.
class BicubicWeights {
 public:
  // Equal lengths copy, whatever the ratio.
  BicubicWeights(uint32_t sourceLength, uint32_t targetLength, double ratio);

  const ResampleWeight& operator[](size_t position) const { return weights_[position]; }
  size_t size() const { return weights_.size(); }

 private:
  Array<ResampleWeight> weights_;
  Array<int16_t> coefficients_;
};

// Adds to `sums` the `count` rows from `first` on, each of `width` samples, weighted by
// `coefficients`. Integer sums make the order of the taps, and how they are split, no matter.
void AddColumns(const uint8_t* first, size_t stride, const int16_t* coefficients, uint32_t count,
                int32_t* sums, size_t width);
// Makes samples of the sums of AddColumns.
void FinishColumns(const int32_t* sums, uint8_t* out, size_t width);
void ResampleRow(const uint8_t* in, const BicubicWeights& weights, uint8_t* out, size_t step);

}  // namespace GXJPEG::Impl::inline Decoding
