/*
 * Turns an AxisFilter's weights into tables of 16-bit taps. The first constructor asks the filter
 * for each support and its weights, which Append trims and stores; the other two derive a new
 * table from a finished one through AppendTap. The contributions share one vector of weights, each
 * padded to an even count, and one of offsets. Those vectors can move while they grow, so each of
 * these constructors ends with SettleAddresses, and no contribution's pointers may be followed
 * before that.
 */
#include "imaging/resample/axis_filter.h"

#include <algorithm>
#include <numeric>

namespace QUOR::Impl {
namespace {

constexpr size_t kMinTapsToLeaveOutZeros = 64;
// Stands for the offsets of a contribution until they have stopped moving.
constexpr uint32_t kOffsetsToCome = 0;

}  // namespace

void RoundToTotal(std::span<double> values, int32_t total) {
  const double scale = total / std::accumulate(values.begin(), values.end(), 0.0);
  double exactSum = 0;
  int32_t roundedSum = 0;
  for (double& value : values) {
    exactSum += value * scale;
    // The cast truncates towards zero, so the half is added away from zero. Three equal values
    // with total 10 have running sums of 3.33, 6.67 and 10, rounded to 3, 7 and 10, which gives 3,
    // 4 and 3.
    const auto rounded = static_cast<int32_t>(exactSum < 0 ? exactSum - 0.5 : exactSum + 0.5);
    value = rounded - roundedSum;
    roundedSum = rounded;
  }
}

WeightTable::WeightTable(const AxisFilter& filter, Range indices) : firstIndex_(indices.first) {
  contributions_.reserve(indices.Count());
  size_t supportSamples = 0;
  for (uint32_t index = indices.first; index < indices.end; ++index) {
    supportSamples += RoundUp<size_t>(filter.Support(index).Count(), 2);
  }
  weights_.reserve(supportSamples);
  Vector<double> weights;
  for (uint32_t index = indices.first; index < indices.end; ++index) {
    const Range support = filter.Support(index);
    // A filter may add into the slots, as AntialiasingFilter does, so what the previous index left
    // must be cleared.
    weights.assign(support.Count(), 0.0);
    filter.Weigh(index, weights);
    Append(support.first, weights);
  }

  SettleAddresses();
}

// Only once every contribution is in have the weights stopped moving.
void WeightTable::SettleAddresses() {
  const int16_t* next = weights_.data();
  const uint32_t* nextOffsets = offsets_.data();
  for (Contribution& contribution : contributions_) {
    contribution.weights = next;
    // Has to step over the padding exactly as it was stored, or the later contributions would
    // point at the wrong weights.
    next += RoundUp<size_t>(contribution.count, 2);
    if (contribution.offsets != nullptr) {
      contribution.offsets = nextOffsets;
      nextOffsets += contribution.count;
    }
  }
}

// Weights 0, 0, 5, 0, 7, 0 from sample 10 become 5, 0, 7 from sample 12. One tap stays even if all
// are zero, so no contribution is empty.
void WeightTable::Append(uint32_t firstSample, std::span<const double> weights) {
  while (weights.size() > 1 && weights.back() == 0) weights = weights.first(weights.size() - 1);
  for (; weights.size() > 1 && weights.front() == 0; ++firstSample) weights = weights.subspan(1);

  Contribution contribution = {.first = firstSample};
  const auto zeros = static_cast<size_t>(std::count(weights.begin(), weights.end(), 0.0));
  // Looking up where each tap lies pays only where most of a long run of taps would add nothing.
  const bool leaveOutZeros =
      weights.size() >= kMinTapsToLeaveOutZeros && 2 * zeros >= weights.size();
  if (leaveOutZeros) contribution.offsets = &kOffsetsToCome;
  for (size_t offset = 0; offset < weights.size(); ++offset) {
    if (leaveOutZeros && weights[offset] == 0) continue;
    weights_.push_back(static_cast<int16_t>(weights[offset]));
    if (leaveOutZeros) offsets_.push_back(static_cast<uint32_t>(offset));
    contribution.total += weights_.back();
    ++contribution.count;
  }
  if (contribution.count % 2 != 0) weights_.push_back(0);
  contributions_.push_back(contribution);
}

Range WeightTable::SamplesOf(Range indices) const {
  Range samples = {UINT32_MAX, 0};
  for (uint32_t index = indices.first; index < indices.end; ++index) {
    const Contribution& contribution = *At(index);
    samples = {std::min(samples.first, contribution.first),
               std::max(samples.end, contribution.End())};
  }
  return samples;
}

std::optional<Vector<uint32_t>> WeightTable::WeightedSamples(uint32_t sourceLength,
                                                             size_t mostKept) const {
  Vector<uint8_t> weighted(sourceLength, 0);
  for (const Contribution& contribution : contributions_) {
    bool weighs = false;
    for (uint32_t tap = 0; tap < contribution.count; ++tap) {
      if (contribution.weights[tap] == 0) continue;
      weighted[contribution.first + contribution.OffsetOf(tap)] = 1;
      weighs = true;
    }
    // A target sample of zeros keeps its one tap.
    if (!weighs) return std::nullopt;
  }
  Vector<uint32_t> kept;
  for (uint32_t sample = 0; sample < sourceLength; ++sample) {
    if (weighted[sample] != 0) kept.push_back(sample);
  }
  // Of 100 samples 75 may be kept, but not 76.
  if (4 * kept.size() > 3 * size_t{sourceLength} || kept.size() > mostKept) return std::nullopt;
  return kept;
}

WeightTable::WeightTable(const WeightTable& all, std::span<const uint32_t> kept)
    : firstIndex_(all.firstIndex_) {
  // Each sample's new number is its place among those kept.
  const auto renumber = [&](uint32_t sample) {
    // With 2, 5 and 9 kept, sample 5 becomes 1. A sample missing from the list would silently get
    // its successor's number, so kept must be sorted and hold every sample that has weight.
    return static_cast<uint32_t>(std::lower_bound(kept.begin(), kept.end(), sample) - kept.begin());
  };
  contributions_.reserve(all.contributions_.size());
  for (const Contribution& contribution : all.contributions_) {
    Contribution renumbered = {.offsets = &kOffsetsToCome, .total = contribution.total};
    for (uint32_t tap = 0; tap < contribution.count; ++tap) {
      const int16_t weight = contribution.weights[tap];
      if (weight == 0) continue;
      AppendTap(renumbered, renumber(contribution.first + contribution.OffsetOf(tap)), weight);
    }
    if (renumbered.count % 2 != 0) weights_.push_back(0);
    contributions_.push_back(renumbered);
  }
  SettleAddresses();
}

}  // namespace QUOR::Impl

namespace QUOR::Impl {

// Samples must not fall from one call to the next, as offsets are unsigned distances from the
// first. The total is left to the caller.
void WeightTable::AppendTap(Contribution& contribution, uint32_t sample, int16_t weight) {
  if (contribution.count == 0) contribution.first = sample;
  weights_.push_back(weight);
  offsets_.push_back(sample - contribution.first);
  ++contribution.count;
}

// The run starts must rise and begin at or before each contribution's first sample, or the search
// would step back past their beginning. With runs starting at 0, 4 and 9, weights 10, 20 and 30 on
// samples 3, 4 and 5 become 10 for run 0 and 50 for run 1.
WeightTable::WeightTable(const WeightTable& all, std::span<const uint32_t> runStarts, MergeRuns)
    : firstIndex_(all.firstIndex_) {
  contributions_.reserve(all.contributions_.size());
  for (const Contribution& contribution : all.contributions_) {
    Contribution merged = {.offsets = &kOffsetsToCome, .total = contribution.total};
    // The samples rise, and so do their runs.
    auto run = std::upper_bound(runStarts.begin(), runStarts.end(), contribution.first) - 1;
    int32_t sum = 0;
    const auto appendSum = [&] {
      const auto at = static_cast<uint32_t>(run - runStarts.begin());
      // A run's weights may add up past 16 bits: it then takes a few taps of its own. None is
      // -32768, whose products with two 16-bit samples of -32768 would overflow their sum.
      for (; sum > INT16_MAX; sum -= INT16_MAX) AppendTap(merged, at, INT16_MAX);
      // A sum of -40000 becomes two taps on the same run, -32767 and -7233.
      for (; sum < -INT16_MAX; sum += INT16_MAX) AppendTap(merged, at, -INT16_MAX);
      AppendTap(merged, at, static_cast<int16_t>(sum));
      sum = 0;
    };
    for (uint32_t tap = 0; tap < contribution.count; ++tap) {
      const uint32_t sample = contribution.first + contribution.OffsetOf(tap);
      if (run + 1 != runStarts.end() && run[1] <= sample) {
        appendSum();
        // Zeros that were left out can make the samples jump over whole runs, which then get no
        // tap.
        run = std::upper_bound(run, runStarts.end(), sample) - 1;
      }
      sum += contribution.weights[tap];
    }
    // The loop stores a run only on reaching a later one, so the last is still pending.
    appendSum();
    if (merged.count % 2 != 0) weights_.push_back(0);
    contributions_.push_back(merged);
  }
  SettleAddresses();
}

}  // namespace QUOR::Impl
