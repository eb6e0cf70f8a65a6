#include "imaging/resample/detail_synthesis.h"

#include <xmmintrin.h>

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

// Four floats, added and multiplied lane by lane exactly as single floats would be. A sum over a
// patch adds its terms one after another, row by row; vectors of four neighbours are therefore
// turned into vectors of four sums before they are added.
using Float4 = __m128;

Float4 LoadFloat4(const float* from) { return _mm_loadu_ps(from); }
void StoreFloat4(float* to, Float4 values) { _mm_storeu_ps(to, values); }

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
  static_assert(kRadius == 2, "a row of a patch is a vector and one more");
  Float4 sums = _mm_setzero_ps();  // Of xx, yy and xy, and a spare lane.
  const ptrdiff_t x = centre.x - kRadius;
  const ptrdiff_t last = centre.x + kRadius;  // The column after the vector.
  for (ptrdiff_t y = centre.y - kRadius; y <= centre.y + kRadius; ++y) {
    const Float4 gx = LoadFloat4(plane.At(x + 1, y)) - LoadFloat4(plane.At(x - 1, y));
    const Float4 gy = LoadFloat4(plane.At(x, y + 1)) - LoadFloat4(plane.At(x, y - 1));
    Float4 first = gx * gx;
    Float4 second = gy * gy;
    Float4 third = gx * gy;
    Float4 fourth = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(first, second, third, fourth);
    sums = (((sums + first) + second) + third) + fourth;

    const float gxLast = *plane.At(last + 1, y) - *plane.At(last - 1, y);
    const float gyLast = *plane.At(last, y + 1) - *plane.At(last, y - 1);
    sums += _mm_setr_ps(gxLast * gxLast, gyLast * gyLast, gxLast * gyLast, 0);
  }
  return {.xx = sums[0], .yy = sums[1], .xy = sums[2]};
}

// Of four patches at once. The coherence comes from the eigenvalues of the moments: 1 along a
// straight edge, 0 where no direction stands out.
Float4 ComputeMatchWeights(Float4 xx, Float4 yy, Float4 xy) {
  const Float4 difference = xx - yy;
  const Float4 spread = _mm_sqrt_ps(difference * difference + _mm_set1_ps(4) * xy * xy);
  const Float4 smaller = (xx + yy) - spread;
  const Float4 across = _mm_sqrt_ps((xx + yy) + spread);
  const Float4 along = _mm_sqrt_ps(smaller);  // Not a number where the smaller is below zero,
  const Float4 coherence =                    // and the coherence then 0.
      _mm_andnot_ps(_mm_cmplt_ps(smaller, _mm_setzero_ps()),
                    (across - along) / ((across + along) + _mm_set1_ps(1e-9f)));
  const Float4 root = _mm_min_ps(coherence + _mm_set1_ps(1 - kEdgeCoherence), _mm_set1_ps(1));
  return root * root;
}

// What blurring takes away from the source.
void TakeDetail(FloatPlane& sharp, const FloatPlane& blurred) {
  sharp.Fill(sharp.Size(), [&](Range rows) {
    for (uint32_t y = rows.first; y < rows.end; ++y) {
      float* row = sharp.At(0, y);
      const float* blurredRow = blurred.At(0, y);
      for (uint32_t x = 0; x < sharp.Size().width; ++x) row[x] -= blurredRow[x];
    }
  });
}

class DetailStep {
 public:
  DetailStep(const FloatPlane& detail, const FloatPlane& blurred, const FloatPlane& enlarged,
             PatchGrid grid)
      : detail_(detail), blurred_(blurred), enlarged_(enlarged), grid_(grid) {}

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
  //
  // A row of patches is first matched and weighed, and only then added up: the patches overlap in
  // the sums but not in the long chains of arithmetic before, which can thus run side by side.
  void SumDetails(Range rows, FloatPlane& sums) const {
    std::fill_n(sums.At(-FloatPlane::kBorder, rows.first), rows.Count() * sums.Stride(), 0.0f);
    const ptrdiff_t width = sums.Size().width;
    const ptrdiff_t firstColumn = grid_.FirstCovering(0);
    Vector<Patch> patches(CeilDivide(width + kRadius - firstColumn, grid_.Step()));
    for (auto y = grid_.FirstCovering(rows.first); y - kRadius < rows.end; y += grid_.Step()) {
      for (size_t i = 0; i < patches.size(); ++i) {
        patches[i] = MatchPatch({firstColumn + static_cast<ptrdiff_t>(i) * grid_.Step(), y});
      }
      WeighPatches(patches);
      for (const Patch& patch : patches) AddDetailPatch(patch, rows, sums);
    }
  }

  struct Patch {
    Position centre;
    Position origin;
    Position match;
    GradientMoments moments;
    float weight;  // Of the match's detail.
  };

  static void WeighPatches(std::span<Patch> patches) {
    for (size_t first = 0; first < patches.size(); first += 4) {
      const std::span<Patch> four =
          patches.subspan(first, std::min<size_t>(4, patches.size() - first));
      float xx[4] = {}, yy[4] = {}, xy[4] = {}, weights[4];
      for (size_t i = 0; i < four.size(); ++i) {
        xx[i] = four[i].moments.xx;
        yy[i] = four[i].moments.yy;
        xy[i] = four[i].moments.xy;
      }
      StoreFloat4(weights, ComputeMatchWeights(LoadFloat4(xx), LoadFloat4(yy), LoadFloat4(xy)));
      for (size_t i = 0; i < four.size(); ++i) four[i].weight = weights[i];
    }
  }

  // Where the best match is the central patch itself, the mix still rounds as it would elsewhere.
  Patch MatchPatch(Position centre) const {
    const Position origin = {SourcePosition(centre.x, detail_.Size().width),
                             SourcePosition(centre.y, detail_.Size().height)};
    const size_t best = FindBestPatchOffset(centre, origin);
    return {.centre = centre,
            .origin = origin,
            .match = {origin.x + kCandidates[best].x, origin.y + kCandidates[best].y},
            .moments = ComputeGradientMoments(enlarged_, centre),
            .weight = 0};
  }

  void AddDetailPatch(const Patch& patch, Range rows, FloatPlane& sums) const {
    static_assert(kRadius == 2, "a row of a patch is a vector and one more");
    const Position centre = patch.centre;
    const Position origin = patch.origin;
    const Position match = patch.match;
    const float weight = patch.weight;
    const float rest = 1 - weight;

    const ptrdiff_t top = std::max(-kRadius, rows.first - centre.y);
    const ptrdiff_t bottom = std::min(kRadius, rows.end - 1 - centre.y);
    for (ptrdiff_t y = top; y <= bottom; ++y) {
      float* sum = sums.At(centre.x - kRadius, centre.y + y);
      const float* matched = detail_.At(match.x - kRadius, match.y + y);
      const float* original = detail_.At(origin.x - kRadius, origin.y + y);
      StoreFloat4(sum,
                  LoadFloat4(sum) + (weight * LoadFloat4(matched) + rest * LoadFloat4(original)));
      constexpr ptrdiff_t kLast = 2 * kRadius;  // The column after the vector.
      sum[kLast] += weight * matched[kLast] + rest * original[kLast];
    }
  }

  // The errors of the first four candidates are the lanes of one vector, and the last one's a
  // float.
  size_t FindBestPatchOffset(Position centre, Position origin) const {
    static_assert(kCandidates.size() == 5);
    Float4 firstFour = _mm_setzero_ps();
    float last = 0;
    const auto candidate = [&](size_t i, ptrdiff_t x, ptrdiff_t y) {
      return blurred_.At(origin.x + kCandidates[i].x + x, origin.y + kCandidates[i].y + y);
    };
    for (ptrdiff_t y = -kRadius; y <= kRadius; ++y) {
      const Float4 wanted = LoadFloat4(enlarged_.At(centre.x - kRadius, centre.y + y));
      Float4 errors[kCandidates.size()];
      for (size_t i = 0; i < kCandidates.size(); ++i) {
        errors[i] = wanted - LoadFloat4(candidate(i, -kRadius, y));
        errors[i] *= errors[i];
      }
      _MM_TRANSPOSE4_PS(errors[0], errors[1], errors[2], errors[3]);
      firstFour = (((firstFour + errors[0]) + errors[1]) + errors[2]) + errors[3];
      last = (((last + errors[4][0]) + errors[4][1]) + errors[4][2]) + errors[4][3];

      const float wantedLast = *enlarged_.At(centre.x + kRadius, centre.y + y);
      const Float4 error =
          wantedLast - _mm_setr_ps(*candidate(0, kRadius, y), *candidate(1, kRadius, y),
                                   *candidate(2, kRadius, y), *candidate(3, kRadius, y));
      firstFour += error * error;
      const float errorLast = wantedLast - *candidate(4, kRadius, y);
      last += errorLast * errorLast;
    }
    const std::array<float, kCandidates.size()> errors = {firstFour[0], firstFour[1], firstFour[2],
                                                          firstFour[3], last};
    const size_t best = std::min_element(errors.begin(), errors.end()) - errors.begin();
    return errors[best] < kAcceptanceRatio * errors[kCentral] ? best : kCentral;
  }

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

  const FloatPlane& detail_;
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
  // Of the source, only its detail is wanted from here on.
  TakeDetail(plane, work.blurred);
  DetailStep(plane, work.blurred, work.enlarged, PatchGrid(remainingRatio)).Run(work.result);
  std::swap(plane, work.result);
}

}  // namespace QUOR::Impl
