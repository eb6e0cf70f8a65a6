// The output is defined to the bit. This file computes it the slow way, one sample at a time, from
// the coefficients that libjpeg reads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine_decoding.h"
#include "platform/processor.h"

namespace QUOR::Test {
namespace {

using Line = std::array<int, 8>;

// The four constant factors of the one-dimensional transform, about 1.4142, 1.8478, -2.6131 and
// 1.0824. The output must match to the bit, so how a factor is approximated counts as much as its
// value.
struct Multipliers {
  int (*m1)(int);
  int (*m2)(int);
  int (*m3)(int);
  int (*m4)(int);
};

// Each shift drops its fraction by itself, so terms must not be merged or reordered. m1(100) is
// 100 + 25 + (125 >> 5) + 12 = 140, where kByProducts gives 100 + 41 = 141.
constexpr Multipliers kByShifts = {
    [](int x) { return x + (x >> 2) + ((x + (x >> 2)) >> 5) + (x >> 3); },
    [](int x) {
      const int u = (x >> 5) - (x >> 8);
      return 2 * x - (x >> 3) - u + (u >> 8);
    },
    [](int x) {
      const int v = (x >> 8) + (x >> 1);
      return (v >> 5) - (x >> 3) - 2 * x + (x >> 15) - v;
    },
    [](int x) { return x + (x >> 4) + ((x + (x >> 4)) >> 8) + (x >> 13) + (x >> 6); }};

// One product with a 16-bit fraction, for values that have already lost their own 16 fraction
// bits. On values that still have them the products would overflow an int.
constexpr Multipliers kByProducts = {
    [](int x) { return x + (x * 27146 >> 16); }, [](int x) { return 2 * x + (x * -9977 >> 16); },
    [](int x) { return (x * 25354 >> 16) - 3 * x; }, [](int x) { return x + (x * 5400 >> 16); }};

// Transforms eight values that lie `step` apart in place: 8 walks down a column, 1 along a row.
// The even inputs make t0 to t3, the odd ones t7, t6, t5 and w, each building on the one before.
// Nothing is normalised here, as Transform puts the scale into the quantizers. With only d[0] set,
// all eight results equal d[0].
void Butterfly(int* values, int step, const Multipliers& by) {
  Line d;
  for (int k = 0; k < 8; ++k) d[k] = values[k * step];
  const int t13 = d[2] + d[6], t12 = by.m1(d[2] - d[6]) - t13;
  const int t0 = d[0] + d[4] + t13, t3 = d[0] + d[4] - t13;
  const int t1 = d[0] - d[4] + t12, t2 = d[0] - d[4] - t12;
  const int z10 = d[5] - d[3], z13 = d[5] + d[3], z11 = d[1] + d[7], z12 = d[1] - d[7];
  const int t7 = z11 + z13, z5 = by.m2(z12 + z10), t6 = by.m3(z10) - t7 + z5;
  const int t5 = by.m1(z11 - z13) - t6, w = z5 - by.m4(z12) - t5;
  d = {t0 + t7, t1 + t6, t2 + t5, t3 + w, t3 - w, t2 - t5, t1 - t6, t0 - t7};
  for (int k = 0; k < 8; ++k) values[k * step] = d[k];
}

// Dequantizes and transforms one block into samples around zero, in eighths of a level. The usual
// path does columns, then rows, and rounds at the end. The alternate path does rows first, drops
// the fraction, and then does columns on whole numbers. A coefficient of 4 with a quantizer of 16
// and nothing else gives 64 everywhere, eight levels above the middle.
std::array<int, 64> Transform(const Libjpeg::Component& component, int bx, int by, bool alternate) {
  const auto a = [](int k) { return k ? std::cos(k * std::numbers::pi / 16) * std::sqrt(2) : 1; };
  std::array<int, 64> block;
  for (int n = 0; n < 64; ++n) {
    // The scale passes through float before the double product; without that step some multipliers
    // could differ in their last bit.
    const double scale = static_cast<float>(a(n / 8) * a(n % 8));
    block[n] = component.Block(bx, by)[n] *
               static_cast<int>(component.quantizers[n] * scale * 65536 + 0.5);
  }
  for (int i = 0; i < 8 && !alternate; ++i) Butterfly(&block[i], 8, kByShifts);
  for (int i = 0; i < 8; ++i) Butterfly(&block[8 * i], 1, kByShifts);
  // 32767 is one less than half, so an exact half rounds down. The alternate path rounds towards
  // minus infinity instead.
  for (int& value : block) value = (value + (alternate ? 0 : 32767)) >> 16;
  for (int i = 0; i < 8 && alternate; ++i) Butterfly(&block[i], 8, kByProducts);
  // In eighths of a level these bounds are -128 and 127, which become 0 and 255 once 128 is added.
  for (int& value : block) value = std::clamp(value, -1024, 1016);
  return block;
}

// A component at its own resolution, and at the frame's. Only the first may be larger than 1 x 1.
class Plane {
 public:
  // Chroma is stretched by the first component's sampling factors. The filters apply only to a
  // horizontal factor of 2, and other factors repeat samples. The alternate transform counts only
  // together with simd, so without simd the setting must change nothing.
  Plane(const Libjpeg::Coefficients& frame, size_t c, const EngineSettings& settings)
      : step_(c == 0 ? Libjpeg::Sampling{} : frame.components[0].sampling),
        width_(8 * frame.components[c].blocksAcross),
        filter_(step_.h == 2 ? settings.filter : eGXJPEGUpsampleReplicate),
        samples_(frame.components[c].values.size()) {
    for (size_t b = 0; b < samples_.size() / 64; ++b) {
      const int bx = b % (width_ / 8), by = b / (width_ / 8);
      const auto block =
          Transform(frame.components[c], bx, by, settings.alternate && settings.simd);
      for (int n = 0; n < 64; ++n) samples_[(8 * by + n / 8) * width_ + 8 * bx + n % 8] = block[n];
    }
  }

  // The filters do not look beyond the run that x lies in.
  int At(int x, int y, int run) const {
    // The run's bounds in the component's own samples. With runs of 768, a factor of 2 and a
    // component 408 samples wide, x = 800 gives first = 384 and last = 407. Neighbours outside are
    // replaced by the nearest sample inside.
    const int first = x / run * run / step_.h;
    const int last = std::min(first + run / step_.h, width_) - 1;
    const auto near = [&](int offset) {
      return samples_[y / step_.v * width_ + std::clamp(x / step_.h + offset, first, last)];
    };
    // An even x takes its sample as it is, an odd one the mean with the next sample, halves up: 10
    // and 13 give 10 and 12.
    if (filter_ == eGXJPEGUpsampleLinear && x % 2 == 1) return (near(0) + near(1) + 1) >> 1;
    if (filter_ != eGXJPEGUpsampleSmooth) return near(0);
    const int d1 = near(0) - near(-1), d2 = near(1) - near(0);
    // The slope stays 0 at a peak, a dip or a run's edge, where clamping makes one difference 0.
    // Otherwise it is the larger difference, but at most twice the smaller. For neighbours 0, 8,
    // 40 the differences are 8 and 32, so m = 16, and the middle sample becomes 4 and 12.
    int m = 0;
    if (d1 > 0 && d2 > 0) m = std::min(std::max(d1, d2), 2 * std::min(d1, d2));
    if (d1 < 0 && d2 < 0) m = std::max(std::min(d1, d2), 2 * std::max(d1, d2));
    return near(0) + (x % 2 ? 1 : -1) * ((m + 2) >> 2);
  }

 private:
  Libjpeg::Sampling step_;
  int width_;
  GXJPEGUpsamplingFilter filter_;
  std::vector<int> samples_;
};

int Clamp(int level) { return std::clamp(level, 0, 255); }
// From eighths around zero to a level, with halves rounded down: 4 gives 128, 5 gives 129.
int Level(int sample) { return Clamp(((sample + 3) >> 3) + 128); }

enum class Rule { kScalar, kVector, kSaturating };

// Takes samples in eighths of a level. The rules use nearly the same factors but round
// differently: with no chroma, y = 4 lies at 128.5 and gives 128 by kScalar but 129 by kVector.
// Chroma of at most half a level counts as none under each rule.
std::array<int, 3> ToRgb(int y, int cb, int cr, Rule rule) {
  if (std::abs(cb) <= 4) cb = 0;
  if (std::abs(cr) <= 4) cr = 0;
  std::array<int, 3> rgb;
  if (rule == Rule::kVector) {
    // Now in 64ths of a level, where 8192 stands for 128.
    y = 8 * y + 8192, cb *= 8, cr *= 8;
    rgb = {y + cr + (cr * 26345 >> 16), y - (cr - (cr * 18734 >> 16) + (cb * 22554 >> 16)),
           y + 2 * cb - (cb * 14942 >> 16)};
    // Anything below one whole level becomes 0, even 63, which would otherwise round to 1. From
    // there on halves round up.
    for (int& v : rgb) v = v < 64 ? 0 : Clamp((v + 32) >> 6);
    return rgb;
  }
  // Eighths with 16 more fraction bits, so a level is 1 << 19, or 0x80000.
  y = (y + 1024) * 65536;
  rgb = {y + cr * 91881, y - cb * 22554 - cr * 46802 - 768, y + cb * 116130};
  for (int& v : rgb) {
    // Saturating means that below 1 becomes 0 and above 254 becomes 255, so 254.25 gives 255 where
    // kScalar gives 254.
    const bool snaps = rule == Rule::kSaturating && (v < 0x80000 || v > 0x7F00000);
    v = snaps ? (v < 0x80000 ? 0 : 255) : Clamp((v + 0x3FFFF) >> 19);
  }
  return rgb;
}

// Of a YCbCr or YCCK file, whose rows are converted in runs of `run` pixels.
Image Model(ByteSpan file, const EngineSettings& settings, uint32_t run) {
  // Rebuilds the whole image from the coefficients: each component is transformed first, then each
  // pixel is upsampled and converted by the rule for its place in the run.
  const Libjpeg::Coefficients frame = Libjpeg::ReadCoefficients(file);
  std::vector<Plane> planes;
  for (size_t c = 0; c < frame.components.size(); ++c) planes.emplace_back(frame, c, settings);
  const bool flattens = planes.size() == 4 && settings.format == eGXJPEGColorRGB;
  Image image = Image::Blank({frame.width, frame.height}, flattens ? 3 : planes.size());
  for (uint32_t y = 0; y < frame.height; ++y) {
    for (uint32_t x = 0; x < frame.width; ++x) {
      // Only whole groups of 16 pixels, counted from the run's start, use the vector rule. A row
      // of 119 pixels in one run has 112 such pixels and 7 scalar ones.
      const bool inGroup = x % run < std::min(run, frame.width - x / run * run) / 16 * 16;
      const Rule rule = flattens                   ? Rule::kSaturating
                        : settings.simd && inGroup ? Rule::kVector
                                                   : Rule::kScalar;
      const auto rgb =
          ToRgb(planes[0].At(x, y, run), planes[1].At(x, y, run), planes[2].At(x, y, run), rule);
      const int k = planes.size() == 4 ? Level(planes[3].At(x, y, run)) : 0;
      for (uint32_t c = 0; c < 3; ++c) {
        // The converted colours are complements of the inks. Flattening scales them by k and drops
        // the fraction: a colour of 55 with k = 128 gives 200 * 128 / 255 = 100.
        const int ink = flattens ? (255 - rgb[c]) * k / 255 : 255 - rgb[c];
        image.Set(x, y, c, planes.size() == 4 ? ink : rgb[c]);
      }
      if (image.componentCount == 4) image.Set(x, y, 3, k);
    }
  }
  return image;
}

// Noise beside soft waves and a flat dark patch: full blocks, sparse ones and saturated colours.
Image Mixture(QUORDimension size, uint32_t components) {
  Image image = SmoothImage(size, components);
  const Image noise = NoiseImage(size, components);
  for (uint32_t y = 0; y < size.height; ++y) {
    std::copy_n(noise.Row(y), image.rowBytes / 3, image.Row(y));
    // Levels 0 and 1, each for the height of one block, so that the rules' treatment of the
    // darkest values shows.
    if (y < 16) std::fill_n(image.Row(y) + image.rowBytes / 3, image.rowBytes / 3, y / 8);
  }
  return image;
}

// Compares both the processor's own instructions and, while `sse2` exists, the baseline ones with
// a single model. `run` must be the width after which the engine starts anew, since it sets both
// the filters' edges and the groups of 16.
void ExpectModel(ByteSpan file, const EngineSettings& settings, uint32_t run = 768) {
  const Image expected = Model(file, settings, run);
  EXPECT_EQ(MaxDifference(EngineDecode(file, settings), expected), 0U);
  const Impl::BaselineInstructionsOnly sse2;
  EXPECT_EQ(MaxDifference(EngineDecode(file, settings), expected), 0U) << "with SSE2";
}

TEST(Arithmetic, TransformsAndColorRulesAreExact) {
  // These widths leave one and seven pixels after the last whole group.
  for (const uint32_t width : {17, 119}) {
    for (const Libjpeg::Sampling luma : {Libjpeg::Sampling{1, 1}, {2, 2}, {3, 1}}) {
      SCOPED_TRACE(testing::Message() << "width " << width << ", luma " << luma.h);
      const ByteVector file = MakeJpeg(Mixture({width, 37}, 3), {.sampling = {luma}});
      ExpectModel(file, {});
      ExpectModel(file, {.simd = false, .alternate = true});
      ExpectModel(file, {.alternate = true});
    }
  }
}

TEST(Arithmetic, UpsamplingFiltersAreExact) {
  // Two tiles, whose common edge lies in noise.
  Image image = Mixture({810, 16}, 3);
  // Moves the noise from the left third so that its first 100 pixels (300 bytes) end up in columns
  // 710 to 809, around the edge at 768.
  for (uint32_t y = 0; y < 16; ++y) std::rotate(image.Row(y), image.Row(y) + 300, image.Row(y + 1));
  for (const GXJPEGUpsamplingFilter filter : {eGXJPEGUpsampleLinear, eGXJPEGUpsampleSmooth}) {
    ExpectModel(MakeJpeg(image, {.sampling = kSampling420}), {.filter = filter});
    ExpectModel(MakeJpeg(image, {.sampling = {{2, 1}}, .progressive = true}), {.filter = filter});
    ExpectModel(MakeJpeg(image, {.sampling = {{4, 1}}}), {.filter = filter});
  }
}

TEST(Arithmetic, YcckIsExact) {
  const ByteVector file = MakeJpeg(
      Mixture({75, 24}, 4), {.storedAs = Libjpeg::Space::kYCCK, .segments = {TransformSegment(2)}});
  ExpectModel(file, {});
  ExpectModel(file, {.format = eGXJPEGColorRGB});
}

TEST(Arithmetic, VectorRuleStartsAnewInEachTileOrMcu) {
  // A quarter of this width is 776 pixels: 48 groups and a half.
  ExpectModel(MakeJpeg(Mixture({3100, 8}, 3)), {}, 776);
  // An MCU is 24 pixels wide here, so each full run has one group of 16 and 8 scalar pixels, and
  // the last 4 pixels of the row are scalar too.
  ExpectModel(MakeJpeg(Mixture({100, 16}, 3), {.sampling = {{3, 1}}, .scans = {{{0}}, {{1, 2}}}}),
              {}, 24);
}

TEST(Arithmetic, EighthIsEachBlocksMeanByTheSameColorRules) {
  const ByteVector file = MakeJpeg(Mixture({170, 40}, 3), {.sampling = kSampling420});
  const Libjpeg::Coefficients frame = Libjpeg::ReadCoefficients(file);
  const Image eighth = EngineDecode(file, {.parameters = {8, 8}});
  // MCUs of 16 x 16 cover 176 x 48 pixels, an eighth of which is 22 x 6. Only the five rows that
  // the image reaches are compared below.
  ASSERT_EQ(eighth.size, QUORDimension(22, 6));
  const auto mean = [&](size_t c, uint32_t x, uint32_t y) {
    const Libjpeg::Component& component = frame.components[c];
    // A dequantized DC is eight times the block's mean, so it is already in eighths of a level.
    return std::clamp(component.Block(x, y)[0] * component.quantizers[0], -1024, 1016);
  };
  for (uint32_t y = 0; y < 5; ++y) {
    for (uint32_t x = 0; x < 22; ++x) {
      const auto rgb = ToRgb(mean(0, x, y), mean(1, x / 2, y / 2), mean(2, x / 2, y / 2),
                             x < 16 ? Rule::kVector : Rule::kScalar);
      EXPECT_TRUE(std::equal(rgb.begin(), rgb.end(), eighth.Row(y) + 3 * x)) << x << ", " << y;
    }
  }
}

// Where only the frequencies that they keep are present, libjpeg's reduced transforms are ours.
TEST(Arithmetic, ReducedTransformsMatchTheJudgeOnLowFrequencies) {
  const std::pair<GXJPEGDecodeMode, uint32_t> modes[] = {
      {eGXJPEGDecodeQuarter, 2}, {eGXJPEGDecodeHalf, 4}, {eGXJPEGDecodeThreeQuarters, 6}};
  for (const auto& [mode, side] : modes) {
    const ByteVector file = MakeJpeg(Mixture({48, 40}, 3));
    Libjpeg::Coefficients frame = Libjpeg::ReadCoefficients(file);
    for (Libjpeg::Component& component : frame.components) {
      for (size_t n = 0; n < component.values.size(); ++n) {
        // n % 8 is the horizontal frequency and n % 64 / 8 the vertical one. Only the judge's file
        // loses the high ones; the engine gets them and has to ignore them.
        if (n % 8 >= side || n % 64 / 8 >= side) component.values[n] = 0;
      }
    }
    const Image expected =
        JudgeJpeg(Libjpeg::Write(frame), {.deliverAs = Libjpeg::Space::kYCbCr, .eighths = side});
    const Image ours = EngineDecode(file, {.mode = mode, .format = eGXJPEGColorUnconverted});
    EXPECT_EQ(MaxDifference(ours, expected), 0U) << side;
  }
}

TEST(Arithmetic, PlanarGreyToRgbRoundsHalvesUpInWholeGroups) {
  // With a quantiser of 1, a DC of 4 is exactly half a level above 128.
  Libjpeg::Component grey = {
      .blocksAcross = 3, .blocksDown = 1, .values = std::vector<int16_t>(192)};
  grey.quantizers.fill(1);
  grey.values[0] = grey.values[64] = grey.values[128] = 4;
  const ByteVector file = Libjpeg::Write(Libjpeg::Coefficients{17, 1, {grey}});
  EXPECT_EQ(EngineDecode(file, {.format = eGXJPEGColorRGB}).bytes, ByteVector(3 * 17, 128));

  ByteVector red(17), green(17), blue(17), expected(16, 129);
  const GXJPEGPlaneDescriptor planes = {{red.data(), green.data(), blue.data()}, 1, 17, 3};
  ASSERT_EQ(GXJPEGDecoderDecodeToBuffer(EngineDecoding(file), eGXJPEGColorRGB, &planes), 0);
  // The 17th pixel falls outside the whole group, so its half rounds down.
  expected.push_back(128);
  EXPECT_EQ(red, expected);
  EXPECT_EQ(blue, expected);
}

}  // namespace
}  // namespace QUOR::Test
