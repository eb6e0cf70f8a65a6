/*
 * Enlarges each component on its own by repeated detail steps, then resizes the result to the
 * exact target. The first WriteRows call does all of this and keeps the finished planes as
 * samples; every call then interleaves the rows asked for. The step count and the ratio passed to
 * each step both start from EnlargementRatio and shrink by the same factor, so they stay in
 * agreement.
 */
#include "imaging/resample/preserve_details_resampler.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "imaging/resample/detail_synthesis.h"

namespace QUOR::Impl {
namespace {

// The ratio that must remain for each step to be worth making.
constexpr std::array kMinRatioForStep = {1.15f, 1.25f, 1.35f, 1.55f, 1.55f};
// An image larger than this gets no third or later step.
constexpr uint64_t kMaxPixelsForLateStep = 64'000'000;

// The width's ratio if the two nearly agree; else the larger, unless that makes a side too long.
float EnlargementRatio(QUORDimension source, QUORDimension target) {
  const float across = static_cast<float>(target.width) / static_cast<float>(source.width);
  const float down = static_cast<float>(target.height) / static_cast<float>(source.height);
  // From 1000x500 to 2000x1500 the ratios are 2 and 3, and 3 is taken. The steps then ignore the
  // target's proportions, which the final resize restores.
  if (std::abs(across - down) <= 0.01) return across;
  const float larger = std::max(across, down);
  const float longestSide = static_cast<float>(std::max(source.width, source.height)) * larger;
  return longestSide < 0x1p31f ? larger : std::min(across, down);
}

SamplePlane UpscalePlanePreserveDetails(FloatPlane& plane, QUORDimension target, uint32_t bitDepth,
                                        DetailWorkArea& work) {
  float ratio = EnlargementRatio(plane.Size(), target);
  // The count is taken once, from the source size, because each step replaces `plane` by a larger
  // one.
  for (uint32_t steps = CountPreserveDetailsSteps(plane.Size(), target); steps > 0; --steps) {
    SynthesizeDetailStep(plane, ratio, bitDepth, work);
    ratio /= kDetailStepFactor;
  }
  return ResizePlaneBicubic(plane, target, bitDepth);
}

// Copies bytes in their stored order, so samples of either depth keep their byte order. The layout
// is the target's but also sets the stride through `samples`, so the plane must have the same
// depth.
void SpreadSamples(const uint8_t* samples, const PixelLayout& layout, uint8_t* firstPlace) {
  const size_t sampleBytes = layout.BytesPerSample();
  const size_t pixelBytes = layout.BytesPerPixel();
  const size_t width = layout.size.width;
  for (size_t byte = 0; byte < sampleBytes; ++byte) {
    for (size_t x = 0; x < width; ++x) {
      firstPlace[x * pixelBytes + byte] = samples[x * sampleBytes + byte];
    }
  }
}

}  // namespace

// Tests the same threshold as the first step, so it is true exactly when CountPreserveDetailsSteps
// returns at least 1.
bool IsPreserveDetailsScale(QUORDimension source, QUORDimension target) {
  return EnlargementRatio(source, target) >= kMinRatioForStep[0];
}

uint32_t CountPreserveDetailsSteps(QUORDimension source, QUORDimension target) {
  float ratio = EnlargementRatio(source, target);
  QUORDimension size = source;
  uint32_t steps = 0;
  for (; steps < kMinRatioForStep.size() && ratio >= kMinRatioForStep[steps]; ++steps) {
    // `size` is what the steps so far have made: 4000x3000 is 9000x6750 after two, or 60.75
    // million pixels, and may go on. A ratio of 4 then falls to 2.67, 1.78 and 1.19, which ends
    // the count at three.
    if (steps >= 2 && uint64_t{size.width} * size.height > kMaxPixelsForLateStep) break;
    ratio /= kDetailStepFactor;
    size = EnlargeByDetailStep(size);
  }
  return steps;
}

QUORPreserveDetailsResampler::QUORPreserveDetailsResampler(SourceWindow source,
                                                           const PixelLayout& target)
    : Resampler(target, source), source_(std::move(source)), target_(target) {}

void QUORPreserveDetailsResampler::WriteRows(uint8_t* destination, Range rows) {
  // Runs once, as the planes stay. The source is moved into the call and is gone when it returns,
  // so no later call can read it.
  if (planes_.empty()) EnlargePlanes(std::move(source_));

  for (uint32_t y = rows.first; y < rows.end; ++y) {
    uint8_t* row = destination + (y - rows.first) * target_.rowBytes;
    // Clears the bytes of a pixel that no component covers; padding past the packed row is left
    // alone.
    std::fill_n(row, target_.PackedRowBytes(), 0);
    for (uint32_t c = 0; c < target_.componentCount; ++c) {
      SpreadSamples(&planes_[c].samples[y * planes_[c].layout.rowBytes], target_,
                    row + target_.order[c] * target_.BytesPerSample());
    }
  }
}

void QUORPreserveDetailsResampler::EnlargePlanes(SourceWindow source) {
  const PixelLayout& layout = source.Layout();
  const PixelView image = {layout, source.Fetch({0, layout.size.height})};
  // Shared by all components, so that later ones reuse the memory of the first.
  FloatPlane plane;
  DetailWorkArea work;
  for (uint32_t c = 0; c < layout.componentCount; ++c) {
    SamplesToFloatPlane(image, c, plane);
    planes_.push_back(UpscalePlanePreserveDetails(plane, target_.size, layout.bitDepth, work));
  }
}

}  // namespace QUOR::Impl
