#include "jpeg/encode/tuner.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "base/rounding.h"
#include "jpeg/encode/quantizer.h"

namespace GXJPEG::Impl::inline Encoding {

using QUOR::Impl::AddHalfAndTruncate;

namespace {

using Histogram = RORADirevize::Histogram;

// How much goes on at a position.
enum Activity { kIdle, kLow, kMedium, kHigh };

// A target is the error that a position may suffer, in per cent of its mean magnitude.
struct Targets {
  double low;
  double medium;
  double high;
  double vital;  // For positions of weight 1, whatever their activity.
};

struct Preset {
  Targets base;
  Targets chrominanceExtra;
  double lowExtra[2];  // At the weights 3 and 4.
  double mediumExtra[2];
};

constexpr Preset kPresets[] = {{{70, 35, 20, 2.5}, {20, 35, 25, 17.5}, {25, 40}, {20, 50}},
                               {{55, 20, 12, 2.5}, {35, 30, 13, 10}, {25, 40}, {20, 45}},
                               {{32, 8, 4, 2}, {33, 12, 11, 8}, {35, 54}, {25, 40}}};

// How little the eye minds an error at each position, from 1 to 4.
using WeightMap = const char* [kBlockSide];
constexpr WeightMap kLuminanceWeights = {"11122222", "11122222", "11222222", "12222223",
                                         "22222333", "22223444", "22234444", "22233444"};
constexpr WeightMap kFineLuminanceWeights = {"11112223", "11122333", "11223324", "12233344",
                                             "22333444", "23334444", "23344444", "33444444"};
constexpr WeightMap kChrominanceWeights = {"11122333", "11223344", "12233444", "22334444",
                                           "23344444", "33444444", "44444444", "44444444"};

// A position that may lose everything gets this quantiser without a search.
constexpr double kHopelessTarget = 99.9;
constexpr uint16_t kHopelessQuantizer = 20;

struct Spread {
  double mean;
  Activity activity;
};

struct Goal {
  double target;
  int largestQuantizer;
};

Spread Measure(const Histogram& histogram, double blockCount) {
  double sum = 0;
  for (size_t bin = 0; bin < histogram.size(); ++bin) sum += double(bin) * histogram[bin];
  const double mean = sum / blockCount;
  double squares = 0;
  for (size_t bin = 0; bin < histogram.size(); ++bin) {
    squares += (mean - double(bin)) * (mean - double(bin)) * histogram[bin];
  }
  const double reach = 2 * std::sqrt(squares / blockCount) + mean;
  if (reach > 25) return {mean, kHigh};
  if (reach > 8) return {mean, kMedium};
  // A few strong blocks are enough to keep a quiet position alive.
  const double strong = std::accumulate(histogram.begin() + 3, histogram.end(), 0.0);
  return {mean, reach > 2 || strong >= 0.005 * blockCount ? kLow : kIdle};
}

// What a table's positions have in common.
struct TableTraits {
  Goal GoalFor(int position, Activity activity) const;

  const Preset& preset;
  const WeightMap& weights;
  bool chrominance;
  double highShare;  // Of the positions that have this activity.
  double mediumShare;
};

Goal TableTraits::GoalFor(int position, Activity activity) const {
  const int weight = weights[position / kBlockSide][position % kBlockSide] - '0';
  const auto target = [&](double Targets::*kind) {
    return preset.base.*kind + (chrominance ? preset.chrominanceExtra.*kind : 0);
  };
  const auto extra = [&](const double(&extras)[2]) { return weight >= 3 ? extras[weight - 3] : 0; };
  const auto byShare = [](double share, int most, int many, int few) {
    return share > 0.5 ? most : share > 0.3 ? many : few;
  };

  if (position == 0) return {chrominance ? 0.4 : 0.2, 4};
  if (weight == 1) return {target(&Targets::vital), byShare(highShare, 4, 6, 6)};
  switch (activity) {
    case kHigh:
      return {target(&Targets::high), byShare(highShare, 8, 10, 14) + (weight == 4 ? 4 : 0)};
    case kMedium:
      return {target(&Targets::medium) + extra(preset.mediumExtra),
              byShare(mediumShare, 10, 12, 14)};
    case kLow:
      return {target(&Targets::low) + extra(preset.lowExtra), 14};
    default:
      return {100, kHopelessQuantizer};
  }
}

// The sum of the errors that a quantiser causes.
double TotalError(const Histogram& histogram, int quantizer) {
  const int reciprocal = AddHalfAndTruncate<int>(65536.0 / quantizer);
  double total = 0;
  for (int bin = 1; bin < std::ssize(histogram); ++bin) {
    const int restored = ((bin * reciprocal + 0x7FFF) >> 16) * quantizer;
    total += double(std::abs(bin - restored)) * histogram[bin];
  }
  return total;
}

// The first quantiser that reaches the target, or the one before if it overshoots a strict target.
uint16_t Search(const Histogram& histogram, double blockCount, double mean, Goal goal) {
  if (goal.target > kHopelessTarget) return kHopelessQuantizer;
  if (mean == 0) return 1;
  for (uint16_t quantizer = 1;; ++quantizer) {
    const double error = 100 * TotalError(histogram, quantizer) / blockCount / mean;
    if (goal.target - error > 0.001 && quantizer < goal.largestQuantizer) continue;
    return error - goal.target > 5 && goal.target < 16 ? quantizer - 1 : quantizer;
  }
}

void TuneTable(const Histogram* histograms, GXJPEGQualityLevel level, bool chrominance,
               QuantTable& table) {
  const double blockCount = std::accumulate(histograms[0].begin(), histograms[0].end(), 0.0);
  Spread spreads[kBlockSize];
  for (int n = 0; n < kBlockSize; ++n) spreads[n] = Measure(histograms[Transposed(n)], blockCount);
  const auto share = [&](Activity activity) {
    return double(std::ranges::count(spreads, activity, &Spread::activity)) / kBlockSize;
  };

  const WeightMap& luminanceWeights =
      level == eGXJPEGQualityTunedHigh ? kFineLuminanceWeights : kLuminanceWeights;
  const TableTraits traits = {.preset = kPresets[level - eGXJPEGQualityTunedLow],
                              .weights = chrominance ? kChrominanceWeights : luminanceWeights,
                              .chrominance = chrominance,
                              .highShare = share(kHigh),
                              .mediumShare = share(kMedium)};
  for (int n = 0; n < kBlockSize; ++n) {
    table.quantizers[n] = Search(histograms[Transposed(n)], blockCount, spreads[n].mean,
                                 traits.GoalFor(n, spreads[n].activity));
  }
}

}  // namespace

RORADirevize::RORADirevize(size_t tableCount)
    : histograms_(Array<Histogram>::Zeroed(tableCount * kBlockSize)) {
  for (int place = 0; place < kBlockSize; ++place) gains_[place] = TransformGain(Transposed(place));
}

void RORADirevize::AddBlock(const Block& block, size_t table) {
  // Apart from the counting, so that the divisions are done in vectors.
  int bins[kBlockSize];
  for (int i = 0; i < kBlockSize; ++i) {
    bins[i] = AddHalfAndTruncate<int>(std::abs(block.values[i]) / gains_[i]);
  }
  Histogram* const histograms = &histograms_[table * kBlockSize];
  for (int i = 0; i < kBlockSize; ++i) ++histograms[i][std::min(bins[i], kBinCount - 1)];
}

void RORADirevize::Optimize(GXJPEGQualityLevel level, Quantization& quantization) const {
  for (uint32_t t = 0; t < quantization.tableCount; ++t) {
    TuneTable(&histograms_[t * kBlockSize], level, IsChrominance(t), quantization.tables[t]);
  }
}

}  // namespace GXJPEG::Impl::inline Encoding
