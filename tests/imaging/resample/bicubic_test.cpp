/*
 * Compares bicubic resizes in modes 1 to 4 with ReferenceBicubic byte for byte, at 8 and 16 bits.
 * ExpectExact does so twice, with the processor's full instructions and with the baseline ones.
 * The other tests use flat images, whose value must survive any reduction.
 */
#include <gtest/gtest.h>

#include "imaging/resample/reference.h"
#include "platform/processor.h"

namespace QUOR::Test {
namespace {

using Impl::PixelLayout;

// `mode` selects both the reference's formula and the library's method, so their numbers must
// agree. The trace names the case, since comparing with == inside EXPECT_TRUE prints no bytes on
// failure.
void ExpectExact(const PixelLayout& from, const PixelLayout& to, int mode) {
  SCOPED_TRACE(testing::Message() << from.size.width << 'x' << from.size.height << " to "
                                  << to.size.width << 'x' << to.size.height << ", mode " << mode
                                  << ", " << from.componentCount << " x " << from.bitDepth);
  const Image source = Noise(from);
  std::vector<Plane> planes = PlanesOf(source);
  for (Plane& plane : planes) plane = ReferenceBicubic(plane, to.size, mode, to.bitDepth);
  const Image expected = FromPlanes(to, planes);

  EXPECT_TRUE(Resize(source, to, QUORResamplingMethod(mode)).bytes == expected.bytes);
  // Holds until the function returns, so the resize with all instructions has to come first.
  const Impl::BaselineInstructionsOnly baseline;
  EXPECT_TRUE(Resize(source, to, QUORResamplingMethod(mode)).bytes == expected.bytes);
}

TEST(Bicubic, MatchesTheFormulasInEveryModeAndShape) {
  // The last three take their source in pieces; in the last two most weights are zero, and in the
  // very last most of the columns too, which are then left out.
  const std::pair<QUORDimension, QUORDimension> kSizes[] = {
      {{4, 4}, {8, 8}},      {{1, 1}, {3, 2}},      {{67, 45}, {17, 11}},   {{21, 13}, {63, 39}},
      {{50, 20}, {31, 70}},  {{33, 40}, {33, 37}},  {{40, 33}, {41, 33}},   {{90, 70}, {1, 1}},
      {{2900, 3}, {700, 2}}, {{300, 2}, {2900, 3}}, {{3, 1500}, {2, 1100}}, {{60000, 2}, {40, 3}},
      {{23456, 5}, {3, 5}},  {{90000, 2}, {2, 9}}};
  for (int mode = 1; mode <= 4; ++mode) {
    uint32_t turn = mode;
    for (const auto& [from, to] : kSizes) {
      for (const uint32_t depth : {8, 16}) {
        // Cycles through 1 to 5 components. As `turn` starts at the mode, a given shape and depth
        // meets a different number in each of the four modes.
        const uint32_t components = turn++ % 5 + 1;
        ExpectExact(PixelLayout::Packed(from, components, depth),
                    PixelLayout::Packed(to, components, depth), mode);
      }
    }
  }
}

TEST(Bicubic, HoldsEveryTapAtExtremeRatios) {
  for (const uint32_t depth : {8, 16}) {
    const PixelLayout small = PixelLayout::Packed({1, 1}, 1, depth);
    for (const QUORDimension large : {QUORDimension(2, 10000), QUORDimension(10000, 2)}) {
      ExpectExact(small.Resized(large), small, 4);
      ExpectExact(small, small.Resized(large), 1);
    }
  }
}

TEST(Bicubic, KeepsTheBrightnessWhereEveryWeightWouldRoundToZero) {
  // One target pixel stands for 100000 columns, so single weights are tiny. Their total must still
  // be one, or the flat source would come out darker.
  Image source = Unwritten(PixelLayout::Packed({100000, 1}, 1));
  EXPECT_EQ(Resize(source, LayoutOf(source).Resized({1, 1}), eQUORResamplingBicubic).bytes[0],
            source.bytes[0]);
}

// Weights rounded one by one drift from one in total by up to a quarter before anything is done.
TEST(Bicubic, KeepsAFlatImageFlatAtAnyReduction) {
  for (const uint32_t depth : {8, 16}) {
    for (const uint32_t ratio : {5000, 7919, 12345, 20000}) {
      // Puts the strong reduction on the width first and then on the height.
      for (const QUORDimension size : {QUORDimension(ratio, 2), QUORDimension(3, ratio)}) {
        Image flat = Unwritten(PixelLayout::Packed(size, 1, depth));
        for (uint32_t y = 0; y < size.height; ++y) {
          // At a value of 100, a total weight that is off by more than half a percent already
          // changes the rounded result.
          for (uint32_t x = 0; x < size.width; ++x) flat.Set(x, y, 0, 100);
        }
        for (int mode = 1; mode <= 4; ++mode) {
          const Image reduced =
              Resize(flat, LayoutOf(flat).Resized({1, 1}), QUORResamplingMethod(mode));
          EXPECT_EQ(reduced.At(0, 0, 0), 100) << ratio << ":1 in " << size << ", mode " << mode;
        }
      }
    }
  }
}

}  // namespace
}  // namespace QUOR::Test
