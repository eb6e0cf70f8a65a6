/*
 * Checks the blur in two stages: the integer weights that BuildGaussianKernel makes for a sigma,
 * then whole images put through GaussianBlur. Kernel copies the weights into a vector, which the
 * kernel tests inspect and the image test hands to ReferenceBlur, so a wrong weight shows only in
 * the kernel tests. The image test compares whole buffers, padding included.
 */
#include "imaging/gaussian_blur.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <numeric>

#include "imaging/resample/reference.h"

namespace QUOR::Test {
namespace {

using Impl::PixelLayout;
using testing::ElementsAre;

std::vector<int> Kernel(float sigma) {
  const Impl::GaussianKernel kernel = Impl::BuildGaussianKernel(sigma);
  return {kernel.weights.begin(), kernel.weights.begin() + kernel.Size()};
}

TEST(GaussianKernel, HasTheKnownWeights) {
  EXPECT_THAT(Kernel(0.15f), ElementsAre(1, 254, 1));
  EXPECT_THAT(Kernel(0.35f), ElementsAre(44, 168, 44));
  EXPECT_THAT(Kernel(1), ElementsAre(2, 18, 60, 96, 60, 18, 2));
  // Weights total 256, so a lone 256 leaves every sample as it is. A sigma of -3 ends here too,
  // while negative infinity is refused further down.
  for (const float tiny : {-3.0f, 0.0f, 1e-20f, 0.05f}) EXPECT_THAT(Kernel(tiny), ElementsAre(256));

  // A centre below its neighbours is harmless, and stays.
  const auto middle = [](float sigma) {
    const std::vector<int> kernel = Kernel(sigma);
    return std::vector{kernel.at(49), kernel.at(50), kernel.at(51)};
  };
  EXPECT_THAT(middle(30), ElementsAre(4, 0, 4));
  EXPECT_THAT(middle(40), ElementsAre(3, 2, 3));
}

TEST(GaussianKernel, IsSoundAtAnySigma) {
  std::vector<float> sigmas = {6553.6f, 65536, std::numeric_limits<float>::max()};
  for (float sigma = 0.04f; sigma < 1e5f; sigma *= 1.01f) sigmas.push_back(sigma);
  for (const float sigma : sigmas) {
    SCOPED_TRACE(sigma);
    const std::vector<int> kernel = Kernel(sigma);
    ASSERT_THAT(kernel, testing::Each(testing::Ge(0)));
    ASSERT_EQ(std::reduce(kernel.begin(), kernel.end()), 256);
    ASSERT_TRUE(std::equal(kernel.begin(), kernel.end(), kernel.rbegin()));
    ASSERT_TRUE(sigma < 30 || kernel.size() == 101);
  }
  for (const float sigma : {NAN, INFINITY, -INFINITY}) {
    EXPECT_EQ(Impl::CatchError([&] { Kernel(sigma); }), eQUORErrorInvalidArgument);
  }
}

TEST(GaussianBlur, MatchesTheFormulas) {
  for (const PixelLayout& layout :
       {PixelLayout::Packed({1, 1}, 1), PixelLayout::Packed({9, 300}, 4), AwkwardLayout({1100, 3}),
        AwkwardLayout({37, 41}, 16)}) {
    const Image source = Noise(layout);
    // At sigma 100 the kernel has 101 taps and reaches 50 samples to each side, so in the image of
    // 3 rows most taps fall on repeated edge rows.
    for (const float sigma : {0.35f, 2.5f, 100.0f}) {
      std::vector<Plane> planes = PlanesOf(source);
      for (Plane& plane : planes) plane = ReferenceBlur(plane, Kernel(sigma));
      Image blurred = Unwritten(layout);
      GaussianBlur(layout, source.bytes.data(), blurred.bytes.data(), sigma);
      EXPECT_TRUE(blurred.bytes == FromPlanes(layout, planes).bytes)
          << layout.size.width << " wide, sigma " << sigma;
    }
  }
}

}  // namespace
}  // namespace QUOR::Test
