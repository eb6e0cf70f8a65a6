#include <algorithm>
#include <cmath>

#include "imaging/palette/quantizer.h"

namespace QUOR::Impl {
namespace {

// The mean movement of a pass at which the centroids count as settled.
constexpr float kSettledMovement = 1.0f / 16;
// Photographs settle in a few dozen passes, but reseeding can go round in circles.
constexpr int kMaxPasses = 256;

constexpr Centroid kPlainWeights = {1, 1, 1};
constexpr Centroid kEyeWeights = {3, 6, 2};

Centroid ToCentroid(Rgb color) {
  return {static_cast<float>(color[0]), static_cast<float>(color[1]), static_cast<float>(color[2])};
}

float SquaredDistance(const Centroid& a, const Centroid& b, const Centroid& weights) {
  const auto term = [&](int c) { return weights[c] * ((a[c] - b[c]) * (a[c] - b[c])); };
  return term(0) + term(1) + term(2);
}

// What one pass learns of the entries nearest to a centroid.
struct Cluster {
  void Add(const HistogramEntry& entry, float squaredDistance) {
    const auto weight = static_cast<float>(entry.count);
    count += entry.count;
    for (int c = 0; c < 3; ++c) colorSums[c] += weight * static_cast<float>(entry.color[c]);
    squaredDistanceSum += weight * squaredDistance;
    distanceSum += weight * std::sqrt(squaredDistance);
    if (entry.count > largest.count) {
      secondLargest = std::exchange(largest, entry);
    } else if (entry.count > secondLargest.count) {
      secondLargest = entry;
    }
  }

  Centroid Mean() const {
    const auto pixels = static_cast<float>(count);
    return {colorSums[0] / pixels, colorSums[1] / pixels, colorSums[2] / pixels};
  }

  // The variance of the distances. That of a single colour is 0, whatever rounding makes of it.
  float Spread() const {
    if (secondLargest.count == 0) return 0;
    return (squaredDistanceSum - distanceSum * distanceSum / static_cast<float>(count)) /
           static_cast<float>(count - 1);
  }

  uint64_t count = 0;
  Centroid colorSums{};
  float squaredDistanceSum = 0;
  float distanceSum = 0;
  HistogramEntry largest{};
  HistogramEntry secondLargest{};
  bool frozen = false;  // Its centroid has been placed anew in this pass.
};

class KMeans {
 public:
  KMeans(std::span<const HistogramEntry> entries, std::span<Centroid> centroids, size_t fixedCount,
         const Centroid& weights)
      : entries_(entries), centroids_(centroids), fixedCount_(fixedCount), weights_(weights) {}

  void AssignEntries() {
    clusters_.assign(centroids_.size(), {});
    for (size_t first = 0; first < entries_.size(); first += kBatch) {
      AssignBatch(entries_.subspan(first, std::min(kBatch, entries_.size() - first)));
    }
  }

  // Answers whether the centroids have settled.
  bool MoveCentroids() {
    bool reseeded = false;
    float movement = 0;
    for (size_t i = fixedCount_; i < centroids_.size(); ++i) {
      if (clusters_[i].count == 0) {
        reseeded = reseeded || Reseed(centroids_[i]);
      } else if (!clusters_[i].frozen) {
        const Centroid mean = clusters_[i].Mean();
        movement += std::sqrt(SquaredDistance(centroids_[i], mean, kPlainWeights));
        centroids_[i] = mean;
      }
    }
    const auto movable = static_cast<float>(centroids_.size() - fixedCount_);
    return !reseeded && movement / movable <= kSettledMovement;
  }

 private:
  static constexpr size_t kBatch = 64;

  // The entries run along the inner loop, channel by channel, so that it compiles to vectors.
  void AssignBatch(std::span<const HistogramEntry> batch) {
    float channels[3][kBatch] = {};
    for (size_t i = 0; i < batch.size(); ++i) {
      for (int c = 0; c < 3; ++c) channels[c][i] = batch[i].color[c];
    }
    float least[kBatch];
    std::ranges::fill(least, HUGE_VALF);
    uint32_t nearest[kBatch] = {};
    for (uint32_t index = 0; index < centroids_.size(); ++index) {
      const Centroid centroid = centroids_[index];
      for (size_t i = 0; i < kBatch; ++i) {
        const float distance =
            SquaredDistance({channels[0][i], channels[1][i], channels[2][i]}, centroid, weights_);
        const uint32_t ifNearer = distance < least[i] ? ~0u : 0u;
        nearest[i] = (index & ifNearer) | (nearest[i] & ~ifNearer);
        least[i] = std::min(least[i], distance);
      }
    }
    for (size_t i = 0; i < batch.size(); ++i) clusters_[nearest[i]].Add(batch[i], least[i]);
  }

  // Gives a centroid that has lost all its entries a share of the most scattered cluster.
  bool Reseed(Centroid& empty) {
    const auto donor = std::ranges::max_element(clusters_, {}, &Cluster::Spread);
    if (donor->Spread() <= 0) return false;

    const auto index = static_cast<size_t>(donor - clusters_.begin());
    const Centroid first = ToCentroid(donor->largest.color);
    const Centroid second = ToCentroid(donor->secondLargest.color);
    if (index >= fixedCount_) {
      centroids_[index] = first;
      empty = second;
    } else {
      const bool secondIsFarther = SquaredDistance(second, centroids_[index], kPlainWeights) >
                                   SquaredDistance(first, centroids_[index], kPlainWeights);
      empty = secondIsFarther ? second : first;
    }
    donor->frozen = true;
    return true;
  }

  std::span<const HistogramEntry> entries_;
  std::span<Centroid> centroids_;
  size_t fixedCount_;
  Centroid weights_;
  Vector<Cluster> clusters_;
};

}  // namespace

void RefinePaletteKMeans(std::span<const HistogramEntry> entries, std::span<Centroid> centroids,
                         size_t fixedCount, ColorDistance distance) {
  if (centroids.size() <= fixedCount) return;
  KMeans means(entries, centroids, fixedCount,
               distance == ColorDistance::kWeighted ? kEyeWeights : kPlainWeights);
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    means.AssignEntries();
    if (means.MoveCentroids()) break;
  }
}

}  // namespace QUOR::Impl
