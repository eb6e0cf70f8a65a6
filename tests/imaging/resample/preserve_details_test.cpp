/*
 * Compares the detail-preserving enlargement with a slow version built from its formulas, and
 * checks how many steps it takes for given sizes. Each ReferenceStep enlarges a plane by 1.5 with
 * the bicubic filter, then adds back fine detail that the blur took from the smaller plane,
 * choosing its place by BestMatch and its weight by Coherence. A last bicubic pass goes from the
 * size the steps reached to the target. Planes hold fractions from 0 to 1 between the steps and
 * whole samples around each filter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "imaging/resample/preserve_details_resampler.h"
#include "imaging/resample/reference.h"

namespace QUOR::Test {
namespace {

using Impl::PixelLayout;

// Averages of two or four details often fall on a half. For those to round the same way, the planes
// hold single-precision values, as the library's do.
float White(uint32_t bitDepth) { return static_cast<float>((1 << bitDepth) - 1); }

Plane ToFractions(Plane plane, uint32_t bitDepth) {
  // Multiplying by a rounded reciprocal can differ in the last bit from dividing, so the form of
  // this expression matters to the results.
  for (double& value : plane.values) value = static_cast<float>(value) * (1 / White(bitDepth));
  return plane;
}

Plane ToSamples(Plane plane, uint32_t bitDepth) {
  for (double& value : plane.values) {
    const double scaled = std::clamp(value, 0.0, 1.0) * White(bitDepth);
    // With 16 bits the product is narrowed before rounding, which can tip a sample. Floats between
    // 32768 and 65536 lie 1/256 apart, so 40000.499 becomes 40000.5 and rounds to 40001, where the
    // double would give 40000.
    value = std::round(bitDepth == 8 ? scaled : static_cast<float>(scaled));
  }
  return plane;
}

// Visits the 5 by 5 offsets around a centre row by row, passing the column first: i = 7 gives
// column 0, row -1.
template <class Visit>
void ForEachInPatch(Visit visit) {
  for (int i = 0; i < 25; ++i) visit(i % 5 - 2, i / 5 - 2);
}

// Tells how far the gradients around a sample share one direction, from 0 to nearly 1. The values
// l1 and l2 are twice the eigenvalues of the summed gradient products, and the factor cancels in
// the quotient. A straight vertical edge has yy = xy = 0, so l2 is 0 and the result almost 1. With
// xx = yy and xy = 0 both are equal and the result is 0.
double Coherence(const Plane& u, int x, int y) {
  double xx = 0, yy = 0, xy = 0;
  ForEachInPatch([&](int j, int i) {
    const double gx = u.Clamped(x + j + 1, y + i) - u.Clamped(x + j - 1, y + i);
    const double gy = u.Clamped(x + j, y + i + 1) - u.Clamped(x + j, y + i - 1);
    xx += gx * gx, yy += gy * gy, xy += gx * gy;
  });
  const double t = std::hypot(xx - yy, 2 * xy);
  const double l1 = xx + yy + t, l2 = xx + yy - t;
  // Only rounding can make l2 negative, as xy * xy never exceeds xx * yy. The small addend keeps a
  // flat patch, where both roots are 0, from dividing 0 by 0.
  return l2 < 0 ? 0 : (std::sqrt(l1) - std::sqrt(l2)) / (std::sqrt(l1) + std::sqrt(l2) + 1e-9);
}

std::pair<int, int> BestMatch(const Plane& u, int x, int y, const Plane& blurred, int sx, int sy) {
  const std::pair<int, int> places[] = {
      {sx, sy}, {sx + 1, sy}, {sx, sy + 1}, {sx - 1, sy}, {sx, sy - 1}};
  double sums[5] = {};
  for (int n = 0; n < 5; ++n) {
    ForEachInPatch([&](int j, int i) {
      const double candidate = blurred.Clamped(places[n].first + j, places[n].second + i);
      sums[n] += std::pow(u.Clamped(x + j, y + i) - candidate, 2);
    });
  }
  const auto best = std::min_element(sums, sums + 5) - sums;
  // A neighbour wins only with less than half the centre's difference: against 10 at the centre, 4
  // wins and 6 does not. A perfect centre has a sum of 0, which is tested first to avoid dividing
  // by it, and min_element then picks the centre because it comes first.
  return places[sums[0] > 0 && sums[best] / sums[0] >= 0.5 ? 0 : best];
}

Plane ReferenceStep(const Plane& p, int gridStep, uint32_t depth) {
  // Rounds 1.5 times each side up, so 11 becomes 17 and a side of 1 still grows to 2.
  const QUORDimension size((3 * p.width + 1) / 2, (3 * p.height + 1) / 2);
  const Plane blurred = ToFractions(ReferenceBlur(ToSamples(p, 8), {44, 168, 44}), 8);
  Plane u = ToFractions(ReferenceBicubic(ToSamples(p, depth), size, 4, depth), depth);
  const auto detail = [&](int x, int y) { return p.Clamped(x, y) - blurred.Clamped(x, y); };

  Plane sums(size), counts(size);
  // Centres start and end outside the plane so that every sample lies in at least one patch, or
  // its count would be 0 in the division below. With a grid step of 3, sample 0 lies only in the
  // patch around 0, and sample 1 in those around 0 and 3.
  for (int x = -3; x < u.width + 3; x += gridStep) {
    for (int y = -3; y < u.height + 3; y += gridStep) {
      // The floor matters left of the plane: x = -3 gives -1.67 and so -2, where the cast alone
      // would give -1.
      const int sx = static_cast<int>(std::floor((x + 0.5) / 1.5));
      const int sy = static_cast<int>(std::floor((y + 0.5) / 1.5));
      const std::pair<int, int> best = BestMatch(u, x, y, blurred, sx, sy);
      const double c = Coherence(u, x, y);
      // The weight reaches 1 at a coherence of 0.8 without a jump. At 0.3 it is 0.25, so a quarter
      // of the detail comes from the best match and the rest from the centre.
      const double w = c < 0.8 ? std::pow(c + 0.2, 2) : 1;
      ForEachInPatch([&](int j, int i) {
        if (x + j < 0 || x + j >= u.width || y + i < 0 || y + i >= u.height) return;
        sums.At(x + j, y + i) +=
            w * detail(best.first + j, best.second + i) + (1 - w) * detail(sx + j, sy + i);
        ++counts.At(x + j, y + i);
      });
    }
  }
  // Details are added only after the last patch, because BestMatch and Coherence read u while the
  // sums grow.
  for (size_t i = 0; i < u.values.size(); ++i) {
    u.values[i] = static_cast<float>(u.values[i] + sums.values[i] / counts.values[i]);
  }
  return u;
}

TEST(PreserveDetails, MatchesTheFormulas) {
  const struct {
    QUORDimension from, to;
    std::vector<int> gridSteps;
  } kCases[] = {{{20, 70}, {30, 105}, {3}},
                {{30, 20}, {36, 24}, {3}},
                {{21, 17}, {42, 25}, {3, 3}},
                {{11, 23}, {44, 92}, {1, 2, 3}},
                {{1, 1}, {8, 8}, {1, 1, 2, 3, 3}}};
  for (const auto& [from, to, gridSteps] : kCases) {
    for (const uint32_t depth : {8, 16}) {
      // Enlarged noise has edges in every direction.
      const Image coarse =
          Noise(PixelLayout::Packed({from.width / 3 + 2, from.height / 3 + 2}, 1, depth));
      const Image source = Resize(coarse, LayoutOf(coarse).Resized(from), eQUORResamplingBicubic);
      Plane expected = ToFractions(PlanesOf(source)[0], depth);
      for (const int step : gridSteps) expected = ReferenceStep(expected, step, depth);
      // The steps may overshoot the target, and this pass then reduces: a side of 1 goes through
      // 2, 3, 5 and 8 to 12 before it returns to 8. From 20 by 70 the single step lands on the
      // target, and this pass changes nothing.
      expected = ReferenceBicubic(ToSamples(expected, depth), to, 4, depth);

      const Image actual =
          Resize(source, LayoutOf(source).Resized(to), eQUORResamplingPreserveDetails);
      // Single precision tips an occasional sample the other way, and now and then the choice of
      // a patch, which moves a few neighbouring samples of 16 bits by a hundred levels or so.
      EXPECT_GT(Psnr(actual, FromPlanes(LayoutOf(actual), {expected})), depth == 8 ? 65 : 80)
          << "to width " << to.width << " at depth " << depth;
    }
  }
}

TEST(PreserveDetails, CountsItsSteps) {
  const struct {
    QUORDimension from, to;
    uint32_t steps;
  } kCases[] = {{{100, 100}, {115, 115}, 1},
                {{1000, 1000}, {1149, 1155}, 0},        // Nearly equal ratios: the width's counts.
                {{100, 100}, {50, 200}, 2},             // Otherwise the larger,
                {{1, 1 << 20}, {1 << 11, 1 << 20}, 0},  // unless a side would get too long.
                {{100, 100}, {400, 400}, 3},
                {{100, 100}, {600, 600}, 4},
                {{10, 10}, {900, 900}, 5},
                {{4000, 4000}, {32000, 32000}, 2},
                {{40000, 40000}, {320000, 320000}, 2}};
  // The ratio alone does not settle the count: six times 100 takes four steps, but eight times
  // 4000 only two.
  for (const auto& [from, to, steps] : kCases) {
    EXPECT_EQ(Impl::CountPreserveDetailsSteps(from, to), steps) << to.width;
    EXPECT_EQ(Impl::IsPreserveDetailsScale(from, to), steps > 0) << to.width;
  }
}

}  // namespace
}  // namespace QUOR::Test
