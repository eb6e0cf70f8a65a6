#include "imaging/resample/bicubic_filter.h"

#include <algorithm>
#include <numeric>

#include "base/rounding.h"

namespace QUOR::Impl {
namespace {

struct KernelParameters {
  float blur;       // Widens the kernel.
  float enlarging;  // The Keys parameter of an axis that grows,
  float vanishing;  // and what it approaches as an axis shrinks to nothing.
};

KernelParameters AdaptKernelToScale(QUORResamplingMethod mode, bool enlarges) {
  constexpr KernelParameters kPlain = {1.0f, -0.75f, -0.75f};
  constexpr KernelParameters kSmoother = {1.15f, -0.625f, -1.0f};
  constexpr KernelParameters kSharper = {1.05f, -1.0f, -2.2f};
  switch (mode) {
    case eQUORResamplingBicubic:
      return kPlain;
    case eQUORResamplingBicubicSmoother:
      return kSmoother;
    case eQUORResamplingBicubicSharper:
      return kSharper;
    default:
      return enlarges ? kSmoother : kSharper;
  }
}

// Taps beyond the image are left out, and the others scaled up to make good the loss.
class BicubicFilter final : public AxisFilter {
 public:
  BicubicFilter(uint32_t sourceLength, uint32_t targetLength, QUORResamplingMethod mode)
      : sourceLength_(sourceLength),
        targetLength_(targetLength),
        keysParameter_(KeysParameterForScale(mode, sourceLength, targetLength)),
        stretch_(std::max(sourceLength_ / targetLength_, 1.0) *
                 AdaptKernelToScale(mode, targetLength > sourceLength).blur) {}

  Range Support(uint32_t index) const override {
    const double centre = Centre(index);
    return {static_cast<uint32_t>(std::max(centre - 2 * stretch_ + 0.5, 0.0)),
            static_cast<uint32_t>(std::min(centre + 2 * stretch_ + 0.5, sourceLength_))};
  }

  void Weigh(uint32_t index, std::span<double> weights) const override {
    SampleKernel(index, weights);
    const double factor = 1 / std::accumulate(weights.begin(), weights.end(), 0.0);
    int64_t total = 0;
    for (double& weight : weights) {
      const auto rounded = AddHalfAndTruncate<int32_t>(weight * factor * kWeightOne);
      weight = rounded;
      total += rounded;
    }

    // Rounded one by one, the weights need not add up to one, and a flat image would then come out
    // brighter or darker; in a reduction by thousands they are all but lost. Their running sum is
    // rounded instead, which leaves alone every set that did add up.
    if (total != kWeightOne) {
      SampleKernel(index, weights);
      RoundToTotal(weights, kWeightOne);
    }
  }

 private:
  double Centre(uint32_t index) const { return sourceLength_ * ((index + 0.5) / targetLength_); }

  void SampleKernel(uint32_t index, std::span<double> values) const {
    const double centre = Centre(index);
    uint32_t sample = Support(index).first;
    for (double& value : values) {
      value = KeysCubicWeight((sample++ + 0.5 - centre) / stretch_, keysParameter_);
    }
  }

  double sourceLength_;
  double targetLength_;
  double keysParameter_;
  double stretch_;  // Source samples to one unit of the kernel's argument.
};

std::unique_ptr<AxisFilter> FilterForAxis(uint32_t sourceLength, uint32_t targetLength,
                                          QUORResamplingMethod mode) {
  if (sourceLength == targetLength) return std::make_unique<IdentityFilter>();
  return std::make_unique<BicubicFilter>(sourceLength, targetLength, mode);
}

}  // namespace

float KeysParameterForScale(QUORResamplingMethod mode, uint32_t sourceLength,
                            uint32_t targetLength) {
  const bool enlarges = targetLength > sourceLength;
  const KernelParameters kernel = AdaptKernelToScale(mode, enlarges);
  if (enlarges) return kernel.enlarging;
  const float ratio = static_cast<float>(targetLength) / static_cast<float>(sourceLength);
  return kernel.enlarging + (kernel.vanishing - kernel.enlarging) * (1 - ratio);
}

FilterPair BicubicFilters(QUORDimension source, QUORDimension target, QUORResamplingMethod mode) {
  return {.horizontal = FilterForAxis(source.width, target.width, mode),
          .vertical = FilterForAxis(source.height, target.height, mode)};
}

}  // namespace QUOR::Impl
