/*
 * Resizes with the cubic and Lanczos methods and compares the result with ReferenceAntialiasing,
 * run on each plane separately, and with the vips tool. Those comparisons set a floor for the
 * PSNR, as rounding may differ. Between serial and parallel methods, or between layouts of the
 * same pixels, the bytes must be equal.
 */
#include <gmock/gmock.h>

#include "imaging/resample/reference.h"
#include "support/files.h"

namespace QUOR::Test {
namespace {

// A beetle on a stalk: the photograph's sharpest edges and highest contrast.
Image Detail() { return Photograph().Cropped({1560, 660}, {320, 240}); }

// The sizes reduce both axes by four, then each by a very different ratio, and last enlarge the
// width alone while the height stays at 240.
TEST(Antialiasing, AgreesWithDoublePrecision) {
  const Image source = Detail();
  for (const QUORDimension size :
       {QUORDimension(80, 60), QUORDimension(233, 19), QUORDimension(350, 240)}) {
    const Impl::PixelLayout target = LayoutOf(source).Resized(size);
    for (const bool lanczos : {false, true}) {
      std::vector<Plane> planes = PlanesOf(source);
      for (Plane& plane : planes) plane = ReferenceAntialiasing(plane, size, lanczos);
      const Image actual =
          Resize(source, target, lanczos ? eQUORResamplingLanczos : eQUORResamplingCubic);
      EXPECT_GT(Psnr(actual, FromPlanes(target, planes)), 50) << size << ", Lanczos " << lanczos;

      const auto parallel = lanczos ? eQUORResamplingLanczosParallel : eQUORResamplingCubicParallel;
      EXPECT_EQ(MaxDifference(actual, Resize(source, target, parallel)), 0);
    }
  }
}

// Each tile takes the source in pieces, whose width depends on the size of a pixel, and sums the
// taps of every piece before it rounds. At a reduction by thousands the weights are coarse.
TEST(Antialiasing, AgreesWithDoublePrecisionOverAWideSource) {
  // Stretching 400 columns to 30000 spreads each noise value over about 75, so the 7 target
  // columns keep more contrast than fresh noise of that width would leave.
  const Image coarse = Noise(Impl::PixelLayout::Packed({400, 5}, 3));
  const Image source = Resize(coarse, LayoutOf(coarse).Resized({30000, 9}), eQUORResamplingBicubic);
  const Image awkward = FromPlanes(AwkwardLayout(source.size), PlanesOf(source));
  const Impl::PixelLayout target = LayoutOf(source).Resized({7, 4});
  for (const bool lanczos : {false, true}) {
    std::vector<Plane> planes = PlanesOf(source);
    for (Plane& plane : planes) plane = ReferenceAntialiasing(plane, target.size, lanczos);
    const auto method = lanczos ? eQUORResamplingLanczosParallel : eQUORResamplingCubic;
    const Image actual = Resize(source, target, method);
    EXPECT_GT(Psnr(actual, FromPlanes(target, planes)), 45) << "Lanczos " << lanczos;
    // The same pixels in another memory layout must give the same bytes.
    EXPECT_EQ(Resize(awkward, target, method).bytes, actual.bytes) << "Lanczos " << lanczos;
  }
}

TEST(Antialiasing, LanczosAgreesWithLibvips) {
  const Image source = Detail();
  const TemporaryFolder folder;
  const auto file = [&](const char* name) { return " " + (folder / name).string(); };
  WriteFile(folder / "in.raw", source.bytes);
  // Raw files have no header, so the size and the 3 bands are passed along. A gap of 0 keeps vips
  // from shrinking the image before it applies the kernel.
  const ToolResult vips =
      RunTool("vips rawload" + file("in.raw") + file("in.v") + " 320 240 3" + " && vips reduce" +
              file("in.v") + file("out.raw") + " 4 4 --kernel lanczos3 --gap 0");
  ASSERT_TRUE(vips.succeeded) << vips.output;

  Image expected = Image::Blank({80, 60}, 3);
  const ByteVector bytes = ReadFile(folder / "out.raw");
  // Checked before the bytes replace those of the blank image, whose layout must still fit them.
  ASSERT_EQ(bytes.size(), expected.bytes.size());
  expected.bytes = bytes;
  EXPECT_GT(Psnr(Resize(source, LayoutOf(expected), eQUORResamplingLanczos), expected), 40);
}

// The width grows from 7 to 10000 while the height shrinks from 10000 to 1, so weights that don't
// add up to one would show on either axis.
TEST(Antialiasing, KeepsAFlatImageFlatAtAnyRatio) {
  const Image tall = Unwritten(Impl::PixelLayout::Packed({7, 10000}, 1));
  for (const auto method : {eQUORResamplingCubic, eQUORResamplingLanczos}) {
    EXPECT_THAT(Resize(tall, LayoutOf(tall).Resized({10000, 1}), method).bytes,
                testing::Each(tall.bytes[0]));
  }
}

}  // namespace
}  // namespace QUOR::Test
