#include "imaging/resample/axis_filter.h"

#include <numeric>

namespace QUOR::Impl {

void RoundToTotal(std::span<double> values, int32_t total) {
  const double scale = total / std::accumulate(values.begin(), values.end(), 0.0);
  double exactSum = 0;
  int32_t roundedSum = 0;
  for (double& value : values) {
    exactSum += value * scale;
    const auto rounded = static_cast<int32_t>(exactSum < 0 ? exactSum - 0.5 : exactSum + 0.5);
    value = rounded - roundedSum;
    roundedSum = rounded;
  }
}

WeightTable::WeightTable(const AxisFilter& filter, Range indices) : firstIndex_(indices.first) {
  contributions_.reserve(indices.Count());
  Vector<double> weights;
  for (uint32_t index = indices.first; index < indices.end; ++index) {
    const Range support = filter.Support(index);
    weights.assign(support.Count(), 0.0);
    filter.Weigh(index, weights);
    Append(support.first, weights);
  }

  // Only now have the weights stopped moving.
  const int16_t* next = weights_.data();
  for (Contribution& contribution : contributions_) {
    contribution.weights = next;
    next += RoundUp<size_t>(contribution.count, 2);
  }
}

void WeightTable::Append(uint32_t firstSample, std::span<const double> weights) {
  while (weights.size() > 1 && weights.back() == 0) weights = weights.first(weights.size() - 1);
  for (; weights.size() > 1 && weights.front() == 0; ++firstSample) weights = weights.subspan(1);

  Contribution contribution = {.first = firstSample,
                               .count = static_cast<uint32_t>(weights.size())};
  for (const double weight : weights) {
    weights_.push_back(static_cast<int16_t>(weight));
    contribution.total += weights_.back();
  }
  if (weights.size() % 2 != 0) weights_.push_back(0);
  contributions_.push_back(contribution);
}

}  // namespace QUOR::Impl
