/*
 * Weighs source samples with a cubic or Lanczos kernel centred on each target sample. Support
 * gives the samples within the kernel's radius, cut to the axis, and Weigh must be handed exactly
 * that many zeroed slots. Taps beyond an edge are added to the edge sample, and RoundToTotal then
 * makes the weights whole numbers that sum to kWeightOne.
 */
#include "imaging/resample/antialiasing_filter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "imaging/resample/bicubic_filter.h"

namespace QUOR::Impl {
namespace {

struct CubicKernel {
  static constexpr double kRadius = 2;
  double operator()(double distance) const { return KeysCubicWeight(distance, keysParameter); }

  double keysParameter;
};

struct LanczosKernel {
  static constexpr double kRadius = 3;

  // sinc(3t) sinc(t), from a single sine: sin 3t = 3 sin t - 4 sin^3 t.
  double operator()(double distance) const {
    const double t = distance * (std::numbers::pi / kRadius);
    // The quotient below would be 0 / 0 at the centre, where its limit is 1.
    if (t == 0) return 1;
    const double sine = std::sin(t);
    return sine * sine * (3 - 4 * sine * sine) / (3 * t * t);
  }
};

template <class Kernel>
class AntialiasingFilter final : public AxisFilter {
 public:
  // The stretch never falls below 1, so an enlargement keeps the kernel at its full radius.
  AntialiasingFilter(uint32_t sourceLength, uint32_t targetLength, Kernel kernel)
      : kernel_(kernel),
        sourceLength_(sourceLength),
        step_(static_cast<double>(sourceLength) / targetLength),
        stretch_(std::max(step_, 1.0)) {}

  Range Support(uint32_t index) const override {
    // With 8 samples reduced to 4 and the cubic kernel, index 0 has centre 0.5 and stretch 2, so
    // its taps run from -3 to 4 and the support is 0 up to, but not including, 5.
    return {Clamp(FirstTap(index)), Clamp(LastTap(index)) + 1};
  }

  void Weigh(uint32_t index, std::span<double> weights) const override {
    const double centre = Centre(index);
    const int64_t first = FirstTap(index);
    const int64_t last = LastTap(index);
    for (int64_t tap = first; tap <= last; ++tap) {
      // Adds instead of assigning, because several taps can clamp to one sample: in the example at
      // Support, -3 to 0 all land in slot 0.
      weights[Clamp(tap) - Clamp(first)] += kernel_((static_cast<double>(tap) - centre) / stretch_);
    }
    RoundToTotal(weights, kWeightOne);
  }

 private:
  // Sample n lies at n.
  double Centre(uint32_t index) const { return (index + 0.5) * step_ - 0.5; }
  int64_t FirstTap(uint32_t index) const {
    return static_cast<int64_t>(std::ceil(Centre(index) - Kernel::kRadius * stretch_));
  }
  int64_t LastTap(uint32_t index) const {
    return static_cast<int64_t>(std::floor(Centre(index) + Kernel::kRadius * stretch_));
  }
  uint32_t Clamp(int64_t tap) const { return ClampToAxis(tap, sourceLength_); }

  Kernel kernel_;
  uint32_t sourceLength_;
  double step_;     // Source samples to one target sample.
  double stretch_;  // Source samples to one unit of the kernel's argument.
};

template <class Kernel>
FilterPair FiltersWith(Kernel kernel, QUORDimension source, QUORDimension target) {
  using Filter = AntialiasingFilter<Kernel>;
  return {.horizontal = std::make_unique<Filter>(source.width, target.width, kernel),
          .vertical = std::make_unique<Filter>(source.height, target.height, kernel)};
}

}  // namespace

FilterPair CubicFilters(QUORDimension source, QUORDimension target) {
  const float keysParameter =
      KeysParameterForScale(eQUORResamplingBicubicAutomatic, source.width, target.width);
  return FiltersWith(CubicKernel{keysParameter}, source, target);
}

FilterPair LanczosFilters(QUORDimension source, QUORDimension target) {
  return FiltersWith(LanczosKernel{}, source, target);
}

}  // namespace QUOR::Impl
