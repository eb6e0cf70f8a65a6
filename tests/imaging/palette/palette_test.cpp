/*
 * Builds small pixel lists, counts them into a histogram, makes a palette of that and maps the
 * pixels back to indices, checking each stage. Expected values are either worked out by hand or
 * computed by the slow functions in Plain, which must agree entry for entry and index for index.
 * The helpers wrap vectors as packed views, by default of one row. The pixel type decides whether
 * there is alpha: three bytes have none, four have it last.
 */
#include "imaging/palette/palette.h"

#include <gmock/gmock.h>

#include <random>

#include "imaging/palette/mapping.h"
#include "plain_palette.h"

namespace QUOR::Impl {
namespace {

using testing::ElementsAre;
using testing::UnorderedElementsAreArray;
namespace Plain = QUOR::Test::Plain;
using Rgba = std::array<uint8_t, 4>;
using Indices = std::vector<uint8_t>;

// The view borrows the vector's memory, so the vector must outlive it and must not be empty.
// `height` must divide the number of pixels, or the remainder is left out.
template <class Pixel>
PixelView ViewOf(const std::vector<Pixel>& pixels, uint32_t height = 1) {
  const auto width = static_cast<uint32_t>(pixels.size() / height);
  return {PixelLayout::Packed({width, height}, sizeof(Pixel)), pixels[0].data()};
}

template <class Pixel>
ColorHistogram HistogramOf(const std::vector<Pixel>& pixels) {
  ColorHistogram histogram;
  histogram.AddPixels(ViewOf(pixels));
  return histogram;
}

template <class Pixel>
std::optional<PaletteRecord> ExactPaletteOf(const std::vector<Pixel>& pixels) {
  return BuildExactPalette(ViewOf(pixels));
}

// A parameter of function type becomes a pointer, so either mapper can be passed. The result has
// one index per pixel, without row padding.
template <class Pixel>
Indices Apply(decltype(PaletteDither) map, const std::vector<Pixel>& pixels,
              const PaletteRecord& palette, uint32_t height = 1) {
  Indices indices(pixels.size());
  map(ViewOf(pixels, height), palette, indices.data());
  return indices;
}

std::vector<Rgb> ColorsOf(const PaletteRecord& palette) {
  return {palette.colors.begin(), palette.colors.begin() + palette.entryCount};
}

// So many different colours, neither black nor white.
std::vector<Rgb> Distinct(uint32_t count) {
  std::vector<Rgb> colors;
  // The factor is odd, so for counts below 2^24 no two products share their low 24 bits, and
  // starting at 1 keeps zero out.
  for (uint32_t i = 1; i <= count; ++i) colors.push_back(UnpackColor(i * 0x3779B1));
  return colors;
}

// Colours that drift as a photograph's do, with runs, and white near the start.
std::vector<Rgb> Drifting(size_t count) {
  // The standard fixes this engine's sequence for a given seed, and taking remainders avoids the
  // library's own distributions, so the pixels are the same on every platform.
  std::mt19937 random(7);
  std::vector<Rgb> pixels = {kWhite, {254, 255, 254}, {120, 90, 60}};
  while (pixels.size() < count) {
    Rgb next = pixels.back();
    if (random() % 4 != 0) {
      // The sum is unsigned and wraps below zero, and the conversion to int makes it negative
      // again: channel 3 with remainder 0 gives -4, which is clamped to 0.
      for (uint8_t& channel : next) channel = std::clamp<int>(channel + random() % 15 - 7, 0, 255);
    }
    pixels.push_back(next);
  }
  return pixels;
}

TEST(ColorHistogram, DropsABitAtThe4094thColourAndKeepsWhite) {
  // With black and white these make 4095 colours, which still fit at full precision. The next new
  // colour costs a bit.
  std::vector<Rgb> pixels = Distinct(4093);
  pixels.insert(pixels.end(), {kBlack, kWhite});
  EXPECT_EQ(HistogramOf(pixels).PrecisionShift(), 0u);

  pixels.push_back({1, 2, 3});
  const ColorHistogram reduced = HistogramOf(pixels);
  EXPECT_GT(reduced.PrecisionShift(), 0u);
  EXPECT_EQ(reduced.Entries().front().color, kWhite);

  // One box for everything: white that had wrapped would pull its mean towards black.
  pixels.insert(pixels.begin(), 1'000'000, kWhite);
  // The 4095 pixels of other colours, averaging near 127, lower the mean of a million whites by
  // about half a step, to roughly 254.5.
  EXPECT_GT(SplitColorBoxes(HistogramOf(pixels).Entries(), 1)[0][0], 254);
}

TEST(BuildPalette, ListsFewColoursAfterBlackAndWhiteByFallingHue) {
  const Rgb dark{40, 40, 40}, light{200, 200, 200}, red{255, 0, 0}, pink{255, 128, 128},
      green{0, 255, 0}, blue{0, 0, 255}, rose{255, 0, 10};
  // Rose has a hue of about 358 degrees and so leads, while red and pink, at 0, end the colours.
  // The greys have no hue and follow, light before dark. Red occurs twice but is listed once.
  const std::vector pixels = {dark, kWhite, green, pink, red, kBlack, light, rose, blue, red};
  const PaletteRecord palette = BuildPalette(HistogramOf(pixels));
  EXPECT_THAT(ColorsOf(palette),
              ElementsAre(kBlack, kWhite, rose, blue, green, red, pink, light, dark));
  EXPECT_FALSE(palette.transparentIndex);
}

TEST(BuildPalette, KeepsTheLastEntryForTransparentPixels) {
  // Alpha 128 still counts as opaque and 127 as transparent. The transparent pixel's own colour is
  // not listed; its entry is black.
  const PaletteRecord few = BuildPalette(HistogramOf<Rgba>({{9, 8, 7, 128}, {1, 2, 3, 127}}));
  EXPECT_THAT(ColorsOf(few), ElementsAre(kBlack, kWhite, Rgb{9, 8, 7}, kBlack));
  EXPECT_EQ(few.transparentIndex, 3);

  std::vector<Rgba> pixels;
  for (Rgb color : Distinct(254)) pixels.push_back({color[0], color[1], color[2], 255});
  // All pixels are opaque here, yet having an alpha component is enough to reserve the last entry.
  // A limit of 2 still gives 3 entries: black, white and the transparent one.
  for (const auto& [maxColors, entries] : {std::pair{256u, 256u}, {16u, 16u}, {2u, 3u}}) {
    const PaletteRecord palette = BuildPalette(HistogramOf(pixels), maxColors);
    EXPECT_EQ(palette.entryCount, entries);
    EXPECT_EQ(palette.transparentIndex, entries - 1);
  }
}

TEST(BuildPalette, QuantisesAsThePlainArithmeticDoes) {
  const std::vector<Rgb> pixels = Drifting(30000);
  const ColorHistogram histogram = HistogramOf(pixels);
  const Plain::Counts expected = Plain::CountColors(pixels);
  Plain::Counts counts;
  for (const HistogramEntry& entry : histogram.Entries()) counts[entry.color] += entry.count;
  // A shift of 2 or more means that colours were merged repeatedly, so the comparison covers more
  // than one loss of precision.
  ASSERT_GT(histogram.PrecisionShift(), 1u);
  ASSERT_EQ(counts, expected);

  for (const auto& [size, weighted] : {std::pair{3, false}, {9, true}, {40, true}, {256, false}}) {
    const auto distance = weighted ? ColorDistance::kWeighted : ColorDistance::kPlain;
    EXPECT_THAT(ColorsOf(BuildPalette(histogram, size, distance)),
                UnorderedElementsAreArray(Plain::Quantize(expected, size, weighted)));
  }
}

TEST(Quantizer, LeavesThinBoxesWholeAndReseedsAnEmptyCentroid) {
  // Halving 0 to 255 again and again leads to a box from 8 to 9, too thin to split, so one box
  // comes back although 100 were asked for. Its mean is (8 + 3 * 9) / 4 = 8.75.
  const std::vector<HistogramEntry> thin = {{{8, 8, 8}, 255, 1}, {{9, 9, 9}, 255, 3}};
  EXPECT_THAT(SplitColorBoxes(thin, 100), ElementsAre(Centroid{8.75, 8.75, 8.75}));

  const std::vector<HistogramEntry> entries = {{{90, 0, 0}, 255, 5}, {{10, 0, 0}, 255, 9}};
  // Both entries are nearest to the first centroid, which leaves the second empty. The donor then
  // takes its commonest entry, 10 with a count of 9, and the empty centroid takes 90.
  std::vector<Centroid> movable = {{40, 0, 0}, {0, 250, 0}};
  RefinePaletteKMeans(entries, movable, 0, ColorDistance::kPlain);
  EXPECT_THAT(movable, ElementsAre(Centroid{10, 0, 0}, Centroid{90, 0, 0}));

  // A fixed donor stays and gives up its farther entry; then nothing is left to share.
  std::vector<Centroid> fixed = {{0, 0, 0}, {0, 250, 0}, {0, 0, 250}};
  // The third argument is the number of leading centroids that must stay where they are.
  RefinePaletteKMeans(entries, fixed, 1, ColorDistance::kPlain);
  EXPECT_THAT(fixed, ElementsAre(Centroid{0, 0, 0}, Centroid{90, 0, 0}, Centroid{0, 0, 250}));
}

TEST(BuildExactPalette, HasAnAlphaTableOnlyWhereAnIndexWillNotDo) {
  const std::vector<Rgba> partial = {{9, 9, 9, 128}, {9, 9, 9, 255}, {0, 0, 0, 0}, {9, 9, 9, 128}};
  const PaletteRecord table = *ExactPaletteOf(partial);
  // Black, white and three different pairs of colour and alpha make five entries. Alpha 128 can't
  // be expressed by a transparent index, so each entry has its alpha in the table.
  EXPECT_EQ(table.alphaCount, 5u);
  EXPECT_FALSE(table.transparentIndex);
  const Indices indices = Apply(MapPixelsToPalette, partial, table);
  for (size_t i = 0; i < partial.size(); ++i) EXPECT_EQ(table.alphas[indices[i]], partial[i][3]);

  // Alphas of 0 and 255 alone need no table: the transparent pixel's entry, at 2, is named by the
  // index. Without a transparent pixel, as below, an entry is added for it after black, white and
  // red.
  const PaletteRecord binary = *ExactPaletteOf<Rgba>({{0, 0, 200, 0}, {200, 0, 0, 255}});
  EXPECT_EQ(std::tuple(binary.entryCount, binary.alphaCount, *binary.transparentIndex),
            std::tuple(4, 0, 2));
  EXPECT_EQ(ExactPaletteOf<Rgba>({{200, 0, 0, 255}})->transparentIndex, 3);

  // Black and white take two of the 256 entries, so 254 other colours are the most that fit
  // exactly.
  EXPECT_EQ(ExactPaletteOf(Distinct(254))->entryCount, 256u);
  EXPECT_FALSE(ExactPaletteOf(Distinct(255)));
  EXPECT_FALSE(ExactPaletteOf(Distinct(5000)));
}

TEST(PaletteSizeChooser, JudgesByTheShareOfTheCommonestColours) {
  // Each group is so many colours with so many pixels each.
  const auto choose = [](std::initializer_list<std::pair<int, int>> groups) {
    // Each colour is used for one group only, so the groups together may ask for at most 1000.
    const std::vector<Rgb> colors = Distinct(1000);
    auto color = colors.begin();
    std::vector<Rgb> pixels;
    for (const auto& [count, each] : groups) {
      for (int i = 0; i < count; ++i) pixels.insert(pixels.end(), each, *color++);
    }
    return PaletteSizeChooser(HistogramOf(pixels));
  };
  EXPECT_EQ(choose({{8, 10}}), 256u);
  EXPECT_EQ(choose({{256, 10}}), 256u);
  EXPECT_EQ(choose({{512, 10}}), kNoPaletteSizeSuffices);
  // The 128 commonest colours hold 3160 of 3288 pixels, about 96%, and the 64 commonest 3096,
  // about 94%.
  EXPECT_EQ(choose({{8, 380}, {248, 1}}), 128u);
  EXPECT_EQ(PaletteSizeChooser(ColorHistogram()), 256u);
}

TEST(Mapping, AgreesWithThePlainArithmetic) {
  // Tall enough for two bands; the judge looks at the ends of both.
  constexpr uint32_t kWidth = 301, kHeight = 450;
  const std::vector<Rgb> pixels = Drifting(kWidth * kHeight);
  std::vector<PaletteRecord> palettes;
  // Each size from 27 up is the smallest for its clamping window in Plain::Lookup::Dither, and 5
  // stands for the sizes below.
  for (int size : {5, 27, 64, 125, 216})
    palettes.push_back(BuildPalette(HistogramOf(pixels), size));
  // Black may no longer be chosen, and entries 4 and 9 tie for every colour, so the lower index
  // has to win in both versions.
  palettes[1].transparentIndex = 0;
  palettes[1].colors[9] = palettes[1].colors[4];

  for (const PaletteRecord& palette : palettes) {
    const Plain::Lookup plain(palette);
    const Indices nearest = Apply(MapPixelsToPalette, pixels, palette, kHeight);
    const Indices dithered = Apply(PaletteDither, pixels, palette, kHeight);
    for (size_t i = 0; i < pixels.size(); ++i) {
      // Jumps from the end of row 7 to row 430, so 28 of the 450 rows are compared.
      if (i == 8 * kWidth) i = (kHeight - 20) * kWidth;
      ASSERT_EQ(nearest[i], plain.Nearest(pixels[i])) << i;
      ASSERT_EQ(dithered[i], plain.Dither(pixels[i], i % kWidth, i / kWidth)) << i;
    }
  }
}

TEST(Mapping, DithersMiddleGreyIntoHalfBlackHalfWhite) {
  const PaletteRecord palette = {.colors = {kBlack, kWhite}, .entryCount = 2};
  // In the plain arithmetic the 16 picks alternate: white leaves an error of -127, half of which
  // pulls the next target to 64, nearer black. Sorted, they are eight blacks and then eight
  // whites, and the lowest bit of x ^ y decides between the halves.
  const Indices indices = Apply(PaletteDither, std::vector<Rgb>(64, {128, 128, 128}), palette, 8);
  EXPECT_EQ(std::ranges::count(indices, 1), 32);
  EXPECT_THAT(std::vector(indices.begin(), indices.begin() + 8),
              ElementsAre(0, 1, 0, 1, 0, 1, 0, 1));
}

TEST(Mapping, FindsEveryEntryOfACrowdedPalette) {
  std::vector<Rgb> pixels;
  for (uint32_t i = 0; i < 254; ++i) {
    // All channels lie from 94 to 100, on both sides of 96, where cells of 32 meet. The 254
    // colours fit the palette exactly, so each must find itself, and dithering has no error to
    // spread.
    pixels.push_back(UnpackColor(PackColor(94 + i % 7, 94 + i / 7 % 6, 94 + i / 42)));
  }
  const PaletteRecord palette = BuildPalette(HistogramOf(pixels));
  for (const auto map : {MapPixelsToPalette, PaletteDither}) {
    const Indices indices = Apply(map, pixels, palette);
    for (size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(palette.colors[indices[i]], pixels[i]);
  }
}

TEST(Mapping, ReadsAlphaOnlyFromPixelsThatHaveIt) {
  const PaletteRecord palette = {
      .colors = {kBlack, kWhite, {200, 0, 0}, {190, 0, 0}}, .entryCount = 4, .transparentIndex = 2};
  // Blue first, in two rows with a byte of padding.
  const std::vector<uint8_t> pixels = {0, 0, 190, 128, 255, 255, 255, 127, 9,
                                       0, 0, 0,   255, 0,   0,   190, 0};
  PixelLayout layout = PixelLayout::Packed({2, 2}, 4, 8, kBlueFirstOrder);
  layout.rowBytes = 9;
  for (const auto map : {MapPixelsToPalette, PaletteDither}) {
    Indices indices(4);
    layout.componentCount = 4;
    map({layout, pixels.data()}, palette, indices.data());
    EXPECT_THAT(indices, ElementsAre(3, 2, 0, 2));
    // The fourth byte is now filler: the layout is not packed anew, and the pixels with alpha 127
    // and 0 are mapped by their colours.
    layout.componentCount = 3;
    map({layout, pixels.data()}, palette, indices.data());
    EXPECT_THAT(indices, ElementsAre(3, 1, 0, 3));
    // {200, 0, 0} equals entry 2 exactly, but that entry is reserved for transparency, so the next
    // nearest, 3, is used.
    EXPECT_THAT(Apply<Rgb>(map, {{200, 0, 0}, kWhite}, palette), ElementsAre(3, 1));
  }
}

}  // namespace
}  // namespace QUOR::Impl
