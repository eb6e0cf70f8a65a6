#include "imaging/resample/detail_synthesis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "imaging/gaussian_blur.h"

namespace QUOR::Impl {
namespace {

constexpr ptrdiff_t kRadius = 2;  // Of a patch.
constexpr float kPreBlurSigma = 0.35f;
// A shifted patch is taken only if its error is below this share of the central one's.
constexpr float kAcceptanceRatio = 0.5f;
// From this coherence on, a shifted patch's detail is taken unmixed.
constexpr float kEdgeCoherence = 0.8f;

// A patch's centre may lie kRadius outside, and a gradient or a shift reaches one further.
static_assert(FloatPlane::kBorder >= 2 * kRadius + 1);

struct Position {
  ptrdiff_t x;
  ptrdiff_t y;
};
constexpr std::array<Position, 5> kCandidates = {{{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}}};
constexpr size_t kCentral = 0;

// The centres of the patches along either axis.
class PatchGrid {
 public:
  explicit PatchGrid(float remainingRatio) {
    if (remainingRatio >= 2.48f) step_ = 2;
    if (remainingRatio >= 3.71f) step_ = 1;
  }

  ptrdiff_t Step() const { return step_; }
  // The first centre whose patch covers `position`, on a grid that starts at -kRadius - 1.
  ptrdiff_t FirstCovering(ptrdiff_t position) const {
    return RoundUp(position + 1, step_) - kRadius - 1;
  }
  float CountCovering(ptrdiff_t position) const {
    const ptrdiff_t wholeSteps = (position + kRadius - FirstCovering(position)) / step_;
    return static_cast<float>(wholeSteps + 1);
  }

 private:
  ptrdiff_t step_ = 3;
};

SamplePlane PreBlur(const FloatPlane& plane) {
  const SamplePlane sharp = FloatPlaneToSamples(plane, 8);
  SamplePlane blurred(plane.Size(), 8);
  GaussianBlur(sharp.layout, sharp.samples.data(), blurred.samples.data(), kPreBlurSigma);
  return blurred;
}

// The limit matters only on axes too long for a float to count.
ptrdiff_t SourcePosition(ptrdiff_t position, ptrdiff_t sourceLength) {
  const float scaled = (static_cast<float>(position) + 0.5f) * (1 / kDetailStepFactor);
  return scaled < 0 ? -1 : std::min(static_cast<ptrdiff_t>(scaled), sourceLength + 1);
}

// The sums over a patch of the products of its gradients.
struct GradientMoments {
  float xx = 0;
  float yy = 0;
  float xy = 0;
};

GradientMoments ComputeGradientMoments(const FloatPlane& plane, Position centre) {
  GradientMoments moments;
  for (ptrdiff_t y = centre.y - kRadius; y <= centre.y + kRadius; ++y) {
    for (ptrdiff_t x = centre.x - kRadius; x <= centre.x + kRadius; ++x) {
      const float gx = *plane.At(x + 1, y) - *plane.At(x - 1, y);
      const float gy = *plane.At(x, y + 1) - *plane.At(x, y - 1);
      moments.xx += gx * gx;
      moments.yy += gy * gy;
      moments.xy += gx * gy;
    }
  }
  return moments;
}

// From the eigenvalues of the moments: 1 along a straight edge, 0 where no direction stands out.
float ComputeLocalCoherence(const GradientMoments& m) {
  const float spread = std::sqrt((m.xx - m.yy) * (m.xx - m.yy) + 4 * m.xy * m.xy);
  const float smaller = m.xx + m.yy - spread;
  if (smaller < 0) return 0;
  const float across = std::sqrt(m.xx + m.yy + spread);
  const float along = std::sqrt(smaller);
  return (across - along) / (across + along + 1e-9f);
}

class DetailStep {
 public:
  DetailStep(const FloatPlane& sharp, const FloatPlane& blurred, const FloatPlane& enlarged,
             PatchGrid grid)
      : sharp_(sharp), blurred_(blurred), enlarged_(enlarged), grid_(grid) {}

  void Run(FloatPlane& result) const {
    const QUORDimension size = enlarged_.Size();
    Vector<float> patchesInColumn(size.width);
    for (uint32_t x = 0; x < size.width; ++x) patchesInColumn[x] = grid_.CountCovering(x);
    result.Fill(size, [&](Range rows) {
      SumDetails(rows, result);
      AddAveragedDetails(rows, patchesInColumn, result);
    });
  }

 private:
  // Patches on the seam of two bands are worked out by both, and each keeps its own rows.
  void SumDetails(Range rows, FloatPlane& sums) const {
    std::fill_n(sums.At(-FloatPlane::kBorder, rows.first), rows.Count() * sums.Stride(), 0.0f);
    const ptrdiff_t width = sums.Size().width;
    for (auto y = grid_.FirstCovering(rows.first); y - kRadius < rows.end; y += grid_.Step()) {
      for (auto x = grid_.FirstCovering(0); x - kRadius < width; x += grid_.Step()) {
        AddDetailPatch({x, y}, rows, sums);
      }
    }
  }

  void AddDetailPatch(Position centre, Range rows, FloatPlane& sums) const {
    const Position origin = {SourcePosition(centre.x, sharp_.Size().width),
                             SourcePosition(centre.y, sharp_.Size().height)};
    const size_t best = FindBestPatchOffset(centre, origin);
    const Position match = {origin.x + kCandidates[best].x, origin.y + kCandidates[best].y};
    const float weight = best == kCentral ? 1 : MatchWeight(centre);

    const ptrdiff_t top = std::max(-kRadius, rows.first - centre.y);
    const ptrdiff_t bottom = std::min(kRadius, rows.end - 1 - centre.y);
    for (ptrdiff_t y = top; y <= bottom; ++y) {
      for (ptrdiff_t x = -kRadius; x <= kRadius; ++x) {
        *sums.At(centre.x + x, centre.y + y) += weight * Detail(match.x + x, match.y + y) +
                                                (1 - weight) * Detail(origin.x + x, origin.y + y);
      }
    }
  }

  size_t FindBestPatchOffset(Position centre, Position origin) const {
    std::array<float, kCandidates.size()> errors = {};
    for (ptrdiff_t y = -kRadius; y <= kRadius; ++y) {
      for (ptrdiff_t x = -kRadius; x <= kRadius; ++x) {
        const float wanted = *enlarged_.At(centre.x + x, centre.y + y);
        for (size_t i = 0; i < kCandidates.size(); ++i) {
          const Position shift = kCandidates[i];
          const float error = wanted - *blurred_.At(origin.x + shift.x + x, origin.y + shift.y + y);
          errors[i] += error * error;
        }
      }
    }
    const size_t best = std::min_element(errors.begin(), errors.end()) - errors.begin();
    return errors[best] < kAcceptanceRatio * errors[kCentral] ? best : kCentral;
  }

  float MatchWeight(Position centre) const {
    const float coherence = ComputeLocalCoherence(ComputeGradientMoments(enlarged_, centre));
    const float root = std::min(coherence + (1 - kEdgeCoherence), 1.0f);
    return root * root;
  }

  float Detail(ptrdiff_t x, ptrdiff_t y) const { return *sharp_.At(x, y) - *blurred_.At(x, y); }

  void AddAveragedDetails(Range rows, std::span<const float> patchesInColumn,
                          FloatPlane& sums) const {
    for (uint32_t y = rows.first; y < rows.end; ++y) {
      const float patchesInRow = grid_.CountCovering(y);
      const float* enlarged = enlarged_.At(0, y);
      float* row = sums.At(0, y);
      for (size_t x = 0; x < patchesInColumn.size(); ++x) {
        row[x] = enlarged[x] + row[x] / (patchesInRow * patchesInColumn[x]);
      }
    }
  }

  const FloatPlane& sharp_;
  const FloatPlane& blurred_;
  const FloatPlane& enlarged_;
  PatchGrid grid_;
};

}  // namespace

QUORDimension EnlargeByDetailStep(QUORDimension size) {
  const auto enlarge = [](uint32_t length) {
    const float enlarged = static_cast<float>(length) * kDetailStepFactor + 0.5f;
    return CheckedCast<uint32_t>(static_cast<uint64_t>(enlarged), eQUORErrorInsufficientMemory);
  };
  return {enlarge(size.width), enlarge(size.height)};
}

void SynthesizeDetailStep(FloatPlane& plane, float remainingRatio, uint32_t bitDepth,
                          DetailWorkArea& work) {
  const QUORDimension size = EnlargeByDetailStep(plane.Size());
  SamplesToFloatPlane(PreBlur(plane).View(), 0, work.blurred);
  SamplesToFloatPlane(ResizePlaneBicubic(plane, size, bitDepth).View(), 0, work.enlarged);
  DetailStep(plane, work.blurred, work.enlarged, PatchGrid(remainingRatio)).Run(work.result);
  std::swap(plane, work.result);
}

}  // namespace QUOR::Impl
