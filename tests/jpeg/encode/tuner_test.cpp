/*
 * Works out which quantisers the tuned presets must pick and compares them with the tables in the
 * encoded file. Each picture is encoded first; the reference's transformed blocks then give a list
 * of magnitudes for each of the 64 positions. These decide a position's class, the class and a
 * weight set a target error and a limit, and a search turns them into a quantiser. A flat picture
 * is held to a table written out by hand instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "jpeg/encode/quantizer.h"
#include "reference.h"
#include "support/files.h"

namespace QUOR::Test {
namespace {

using Table = std::array<uint16_t, 64>;
using Magnitudes = std::vector<int>;  // Of one position, in every block.

// By preset: for the classes 1 to 3, then for weight 1.
constexpr double kTargets[3][4] = {{70, 35, 20, 2.5}, {55, 20, 12, 2.5}, {32, 8, 4, 2}};
// Added to the targets above for components 1 and 2: class 1 of preset 0 then aims at 70 + 20 = 90
// percent.
constexpr double kForColor[3][4] = {{20, 35, 25, 17.5}, {35, 30, 13, 10}, {33, 12, 11, 8}};
// By preset: for class 1 at the weights 3 and 4, then for class 2.
constexpr double kForWeight[3][4] = {{25, 40, 20, 50}, {25, 40, 20, 45}, {35, 54, 25, 40}};
constexpr std::string_view kWeights[] = {
    "11122222 11122222 11222222 12222223 22222333 22223444 22234444 22233444",
    "11112223 11122333 11223324 12233344 22333444 23334444 23344444 33444444",
    "11122333 11223344 12233444 22334444 23344444 33444444 44444444 44444444"};

template <class Term>
double Average(const Magnitudes& values, Term term) {
  double sum = 0;
  for (const int value : values) sum += term(value);
  return sum / double(values.size());
}

// Classes go by the mean plus two standard deviations: half zeros and half tens reach 5 + 2 * 5 =
// 15, class 2. A small reach still makes class 1 if one block in 200 holds 3 or more.
int ClassOf(const Magnitudes& values) {
  const double mean = Average(values, std::identity());
  const double reach =
      mean + 2 * std::sqrt(Average(values, [&](int b) { return (mean - b) * (mean - b); }));
  if (reach > 8) return reach > 25 ? 3 : 2;
  return reach > 2 || Average(values, [](int b) { return b >= 3; }) >= 0.005;
}

int Search(const Magnitudes& values, double target, int limit) {
  // Class 0 ends here, since its target is 100, and gets 20 whatever the limit.
  if (target > 99.9) return 20;
  const auto errorAt = [&](int q) {
    const int r = static_cast<int>(std::lround(65536.0 / q));
    // Divides by multiplying with a 16-bit reciprocal, halves rounding down: at q = 2 a magnitude
    // of 3 becomes 1, is restored as 2 and loses 1.
    const auto loss = [&](int b) { return std::abs(b - ((b * r + 0x7FFF) >> 16) * q); };
    return 100 * Average(values, loss) / Average(values, std::identity());
  };
  // If every magnitude is zero the error is 0 / 0, a NaN that fails both comparisons, so q stays
  // 1.
  int q = 1;
  while (errorAt(q) < target - 0.001 && q < limit) ++q;
  // Steps back from a large overshoot of a small target. Magnitudes of 1 lose nothing at q = 1 and
  // 100 percent at q = 2, so a target of 2.5 gives 1.
  return errorAt(q) > target + 5 && target < 16 ? q - 1 : q;
}

// The tuner's rules, block by block and without histograms.
Table Tune(const ReferenceEncoder& reference, uint32_t c, uint32_t preset) {
  const Libjpeg::Component& plane = reference.Coded().components[c];
  Magnitudes magnitudes[64];
  for (uint32_t b = 0; b < plane.blocksAcross * plane.blocksDown; ++b) {
    const Square block = reference.Transformed(c, b % plane.blocksAcross, b / plane.blocksAcross);
    for (int n = 0; n < 64; ++n) {
      const long bin = std::lround(std::abs(block[n]) / GXJPEG::Impl::TransformGain(n));
      magnitudes[n].push_back(std::min<int>(bin, 2047));
    }
  }
  Square classes;
  std::ranges::transform(magnitudes, classes.begin(), ClassOf);
  // 0 for a class of more than half the positions, 2 for one of at most 0.3: 32 positions give 1,
  // 19 give 2.
  const auto rarity = [&](int kind) {
    const double share = double(std::ranges::count(classes, kind)) / 64;
    return (share <= 0.5) + (share <= 0.3);
  };

  const bool color = c % 3 != 0;
  Table table;
  for (int n = 0; n < 64; ++n) {
    // n / 8 skips the spaces between the groups of eight digits: position 8 is character 9.
    const int weight = kWeights[color ? 2 : preset == 2][n + n / 8] - '0';
    const int kind = weight == 1 ? 4 : classes[n];
    double target = 100;
    if (kind > 0) target = kTargets[preset][kind - 1] + color * kForColor[preset][kind - 1];
    // The index runs from 0, for class 1 at weight 3, to 3, for class 2 at weight 4.
    if ((kind == 1 || kind == 2) && weight > 2) target += kForWeight[preset][2 * kind + weight - 5];
    const int limits[] = {255, 14, 10 + 2 * rarity(2),
                          std::array{8, 10, 14}[rarity(3)] + (weight == 4 ? 4 : 0),
                          rarity(3) == 0 ? 4 : 6};
    table[n] = n == 0 ? Search(magnitudes[0], color ? 0.4 : 0.2, 4)
                      : Search(magnitudes[n], target, limits[kind]);
  }
  return table;
}

// Noise of a chosen strength over a photograph moves the positions through all classes.
Image Grainy(int strength) {
  Image image = Photograph().Cropped({1703, 765}, {96, 64}).Picked({0, 1, 2, 1});
  const Image noise = NoiseImage(image.size, 4);
  for (size_t i = 0; i < image.bytes.size(); ++i) {
    image.bytes[i] = std::clamp(image.bytes[i] + (noise.bytes[i] - 128) * strength / 128, 0, 255);
  }
  return image;
}

TEST(JpegTuner, ChoosesTheQuantisersOfItsRules) {
  for (const int strength : {0, 3, 7, 8, 11, 22, 24, 36, 128}) {
    const Image image = Grainy(strength);
    for (const uint32_t preset : {0, 1, 2}) {
      const EngineSettings settings = {
          .parameters = {.qualityLevel = GXJPEGQualityLevel{eGXJPEGQualityTunedLow + preset},
                         .method = eGXJPEGMethodSingleThread},
          .format = eGXJPEGColorCMYK,
          .alternate = strength == 3};
      const ReferenceEncoder reference(image, settings, EncodeWithEngine(image, settings));
      for (uint32_t c = 0; c < 4; ++c) {
        EXPECT_EQ(reference.Coded().components[c].quantizers, Tune(reference, c, preset))
            << settings << ", grain " << strength << ", component " << c;
      }
    }
  }
}

TEST(JpegTuner, LeavesAFlatImageItsFixedQuantisers) {
  Image flat = Image::Blank({32, 32}, 1);
  // 200 lies 72 above the middle level, a DC of 576, which 2, 3 and 4 divide without loss, so the
  // search climbs to its limit of 4.
  std::ranges::fill(flat.bytes, 128 + 576 / 8);
  const ByteVector file = EncodeWithEngine(
      flat,
      {.parameters = {.qualityLevel = eGXJPEGQualityTunedLow, .method = eGXJPEGMethodSingleThread},
       .format = eGXJPEGColorGrey});
  Table expected;
  expected.fill(20);
  // The positions of weight 1 in the first weight table, apart from 0.
  for (const int vital : {1, 2, 8, 9, 10, 16, 17, 24}) expected[vital] = 1;
  expected[0] = 4;
  EXPECT_EQ(Libjpeg::ReadCoefficients(file).components[0].quantizers, expected);
}

}  // namespace
}  // namespace QUOR::Test
