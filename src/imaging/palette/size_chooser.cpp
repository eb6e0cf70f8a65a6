#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "imaging/palette/palette.h"

namespace QUOR::Impl {
namespace {

constexpr std::array<uint32_t, 6> kSizes = {256, 128, 64, 32, 16, 8};

// In bits. A loss of 0.1 leaves about 7% of the pixels out.
constexpr double kNoticeableLoss = 0.1;
constexpr double kNegligibleLoss = 0.02;

// The share of `part` in `whole`, never quite 0.
float Weight(float part, float whole) { return static_cast<float>(part / whole + 1e-11); }

// Each colour's share of the pixels, largest first.
Vector<float> ComputeColorWeights(const ColorHistogram& histogram) {
  const Vector<HistogramEntry> entries = histogram.Entries();
  uint64_t total = 0;
  for (const HistogramEntry& entry : entries) total += entry.count;

  Vector<float> weights;
  weights.reserve(entries.size());
  for (const HistogramEntry& entry : entries) {
    weights.push_back(Weight(static_cast<float>(entry.count), static_cast<float>(total)));
  }
  std::ranges::sort(weights, std::greater());
  return weights;
}

// How far the distribution of the first `size` colours alone diverges from that of all.
double RelativeEntropyBits(std::span<const float> weights, size_t size) {
  const auto top = weights.first(std::min(size, weights.size()));
  const float covered = std::accumulate(top.begin(), top.end(), 0.0f);
  double bits = 0;
  for (float weight : top) {
    const float truncated = Weight(weight, covered);
    bits += double{truncated} * std::log(truncated / weight) / std::numbers::ln2;
  }
  return bits;
}

}  // namespace

uint32_t PaletteSizeChooser(const ColorHistogram& histogram) {
  const Vector<float> weights = ComputeColorWeights(histogram);

  // The losses at ever smaller sizes, up to the first halving that hurts.
  Vector<double> losses;
  for (uint32_t size : kSizes) {
    const double loss = RelativeEntropyBits(weights, size);
    if (!losses.empty() && loss - losses.back() > kNoticeableLoss) break;
    losses.push_back(loss);
  }
  const double mean =
      std::accumulate(losses.begin(), losses.end(), 0.0) / static_cast<double>(losses.size());
  if (mean >= kNoticeableLoss) return kNoPaletteSizeSuffices;

  // The first size whose loss is typical, and then one size up for safety.
  const auto typical = std::ranges::min_element(losses, {}, [&](double loss) {
    const double deviation = std::abs(loss - mean);
    return deviation < kNegligibleLoss ? 0 : deviation;
  });
  return kSizes[std::max<ptrdiff_t>(typical - losses.begin(), 1) - 1];
}

}  // namespace QUOR::Impl
