#include "imaging/gaussian_blur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "base/rounding.h"
#include "imaging/resample/separable_resampler.h"

namespace QUOR::Impl {
namespace {

using GaussianCurve = std::array<float, 2 * GaussianKernel::kMaxRadius + 1>;

// Each value is the mean of the Gaussian at its pixel's two edges.
GaussianCurve SampleGaussian(float sigma, uint32_t radius) {
  const float inverse = 1 / sigma;
  GaussianCurve curve = {};
  float inner = 1;
  for (uint32_t i = 0; i <= radius; ++i) {
    const double distance = (i + 0.5) * inverse;
    const auto outer = static_cast<float>(std::exp(-distance * distance / 2));
    curve[radius - i] = curve[radius + i] = (inner + outer) / 2;
    inner = outer;
  }
  return curve;
}

// The centre takes up the rounding errors of the others. Under a wide kernel they can outweigh it,
// and are then spread over all.
void RoundWeights(const GaussianCurve& curve, GaussianKernel& kernel) {
  const float sum = std::accumulate(curve.begin(), curve.end(), 0.0f);
  std::transform(curve.begin(), curve.end(), kernel.weights.begin(), [&](float value) {
    return AddHalfAndTruncate<int32_t>(GaussianKernel::kTotal * value / sum);
  });
  int32_t& centre = kernel.weights[kernel.radius];
  centre += GaussianKernel::kTotal - std::reduce(kernel.weights.begin(), kernel.weights.end());
  if (centre >= 0) return;

  Vector<double> spread(curve.begin(), curve.end());
  RoundToTotal(spread, GaussianKernel::kTotal);
  std::copy(spread.begin(), spread.end(), kernel.weights.begin());
}

class BlurFilter final : public AxisFilter {
 public:
  BlurFilter(const GaussianKernel& kernel, uint32_t length) : kernel_(kernel), length_(length) {}

  Range Support(uint32_t index) const override {
    return {Tap(index, 0), Tap(index, kernel_.Size() - 1) + 1};
  }

  void Weigh(uint32_t index, std::span<double> weights) const override {
    // A power of two, so the sums round exactly as they would in the kernel's own units.
    constexpr int32_t kScale = kWeightOne / GaussianKernel::kTotal;
    for (uint32_t tap = 0; tap < kernel_.Size(); ++tap) {
      weights[Tap(index, tap) - Tap(index, 0)] += kernel_.weights[tap] * kScale;
    }
  }

 private:
  uint32_t Tap(uint32_t index, uint32_t tap) const {
    return ClampToAxis(int64_t{index} + tap - kernel_.radius, length_);
  }

  const GaussianKernel& kernel_;
  uint32_t length_;
};

class ResampledRows final : public RowSource {
 public:
  explicit ResampledRows(Resampler& resampler) : resampler_(resampler) {}
  void ReadRows(uint8_t* rows, uint32_t rowCount) override { resampler_.Resample(rows, rowCount); }

 private:
  Resampler& resampler_;
};

}  // namespace

GaussianKernel BuildGaussianKernel(float sigma) {
  Require(std::isfinite(sigma), eQUORErrorInvalidArgument);
  // Sigma is held in 16.16 fixed point, and the kernel reaches five of it to each side.
  constexpr float kFixedOne = 65536;
  sigma = std::trunc(std::clamp(sigma, 0.0f, kFixedOne) * kFixedOne) / kFixedOne;
  const auto width = static_cast<uint32_t>(std::lround(10.0 * sigma));
  GaussianKernel kernel = {.radius = std::min((width + 1) / 2, GaussianKernel::kMaxRadius)};
  if (kernel.radius == 0) return kernel;

  RoundWeights(SampleGaussian(sigma, kernel.radius), kernel);
  for (; kernel.weights[0] == 0; --kernel.radius) {
    std::rotate(kernel.weights.begin(), kernel.weights.begin() + 1, kernel.weights.end());
  }
  return kernel;
}

void GaussianBlur(const PixelLayout& layout, const uint8_t* source, uint8_t* destination,
                  float sigma, Threading threading) {
  const GaussianKernel kernel = BuildGaussianKernel(sigma);
  if (kernel.radius == 0) {
    std::memcpy(destination, source, layout.CoveredBytes());
    return;
  }

  // A resampler would take the columns first, so each pass has its own.
  SeparableResampler across(SourceWindow(layout, source), layout,
                            {.horizontal = std::make_unique<BlurFilter>(kernel, layout.size.width),
                             .vertical = std::make_unique<IdentityFilter>()},
                            threading);
  ResampledRows blurredRows(across);
  SeparableResampler down(SourceWindow(layout, DecoderRowSource{&blurredRows}), layout,
                          {.horizontal = std::make_unique<IdentityFilter>(),
                           .vertical = std::make_unique<BlurFilter>(kernel, layout.size.height)},
                          threading);
  down.Resample(destination, layout.size.height);
}

}  // namespace QUOR::Impl
