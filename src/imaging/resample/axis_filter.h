#pragma once

// What distinguishes one separable filter from another: the weights along each axis.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "base/allocator.h"
#include "imaging/resample/range.h"
#include "imaging/resample/tile_kernel.h"

namespace QUOR::Impl {

class AxisFilter {
 public:
  virtual ~AxisFilter() = default;

  // The source samples that target sample `index` may draw on. As the index rises, neither end
  // moves back and no sample is skipped.
  virtual Range Support(uint32_t index) const = 0;
  // Fills in the weight of each sample of that support. They are whole multiples of 1 / kWeightOne,
  // given in those units, and arrive as zeros.
  virtual void Weigh(uint32_t index, std::span<double> weights) const = 0;

  Range SupportOfAll(Range indices) const {
    return {Support(indices.first).first, Support(indices.end - 1).end};
  }
};

struct FilterPair {
  std::unique_ptr<AxisFilter> horizontal;
  std::unique_ptr<AxisFilter> vertical;
};

// For an axis that is left as it is.
class IdentityFilter final : public AxisFilter {
 public:
  Range Support(uint32_t index) const override { return {index, index + 1}; }
  void Weigh(uint32_t /*index*/, std::span<double> weights) const override {
    weights[0] = kWeightOne;
  }
};

// The sample that stands in at any position, for filters that repeat the edges.
inline uint32_t ClampToAxis(int64_t position, uint32_t length) {
  return static_cast<uint32_t>(std::clamp<int64_t>(position, 0, length - 1));
}

// Scales `values` to whole numbers whose sum is exactly `total`, by rounding their running sum:
// each takes over the rounding error of those before it.
void RoundToTotal(std::span<double> values, int32_t total);

// The weights of consecutive target samples, as the kernels read them.
class WeightTable {
 public:
  WeightTable(const AxisFilter& filter, Range indices);
  // The weights of `all` that are not zero, over only the `kept` samples, which the new numbers
  // count: kept[n] becomes sample n.
  WeightTable(const WeightTable& all, std::span<const uint32_t> kept);
  struct MergeRuns {};
  // The weights of `all` over runs of alike samples, each of which starts at one of `runStarts`,
  // which cover every sample that `all` weighs: the run at runStarts[n] becomes sample n, and the
  // weights of the samples in one run are added. The sums are exact, so filters give the same bits.
  WeightTable(const WeightTable& all, std::span<const uint32_t> runStarts, MergeRuns);
  // The contributions point into the vectors, whose blocks a move hands over.
  WeightTable(WeightTable&&) = default;
  WeightTable(const WeightTable&) = delete;
  WeightTable& operator=(const WeightTable&) = delete;

  const Contribution* At(uint32_t index) const { return &contributions_[index - firstIndex_]; }
  // The source samples that the target samples `indices` draw on with weights other than zero.
  Range SamplesOf(Range indices) const;

  // The samples that carry any weight, in order, where they are no more than three in four of the
  // `sourceLength` samples, as in a reduction by tens of thousands, and no more than `mostKept`.
  std::optional<Vector<uint32_t>> WeightedSamples(uint32_t sourceLength, size_t mostKept) const;

 private:
  void Append(uint32_t firstSample, std::span<const double> weights);
  // Adds a tap to `contribution`, which is the last, with offsets of its own.
  void AppendTap(Contribution& contribution, uint32_t sample, int16_t weight);
  void SettleAddresses();

  uint32_t firstIndex_;
  Vector<Contribution> contributions_;
  Vector<int16_t> weights_;
  Vector<uint32_t> offsets_;  // Of the contributions that leave out their zeros.
};

}  // namespace QUOR::Impl
