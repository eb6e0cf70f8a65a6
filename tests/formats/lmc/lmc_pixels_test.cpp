/*
 * Checks decoded pixels of composites and layers against images computed independently from the
 * stored channels. Each form combines a depth, a compression, a packing and an optional reduction
 * to eight bits, and the main tests run through all of them. Expected images are derived step by
 * step with small helpers, then compared with a decoder that is filled twice. Separate tests cover
 * bitmaps, palettes, channels the file lacks, and damaged PackBits rows.
 */
#include <gmock/gmock.h>

#include <numeric>

#include "support/byte_builder.h"
#include "support/decode_wishes.h"
#include "support/decoding.h"
#include "support/lmc_files.h"

namespace QUOR::Test {
namespace {

using testing::Each;
using testing::ElementsAre;

// A PackBits packet yields at most 128 bytes, so a row of 150 samples needs more than one, at
// either depth.
constexpr QUORDimension kSize = {150, 5};
constexpr auto kColor = eQUORComponentColor;
constexpr auto kAlpha = eQUORComponentAlpha;

// Makes a new image of the given depth by passing each sample and its component index to the
// callback; the source is left alone.
template <class Change>
Image Changed(const Image& image, uint32_t depth, Change change) {
  Image changed = Image::Blank(image.size, image.componentCount, depth);
  for (uint32_t y = 0; y < image.size.height; ++y) {
    for (uint32_t x = 0; x < image.size.width; ++x) {
      for (uint32_t c = 0; c < image.componentCount; ++c) {
        // The callback may return more bits than the depth holds: ~0x12 is 0xFFFFFFED, of which
        // 0xED is meant at 8 bits.
        changed.Set(x, y, c, change(image.At(x, y, c), c));
      }
    }
  }
  return changed;
}

// Cuts off the low bits without rounding: 0x12FF becomes 0x12. At 8 bits the shift is 0 and the
// values stay.
Image HighBytes(const Image& image) {
  return Changed(image, 8, [&](uint32_t value, uint32_t) { return value >> (image.bitDepth - 8); });
}

Image Leading(const Image& image, uint32_t count) {
  std::vector<uint32_t> components(count);
  std::iota(components.begin(), components.end(), 0);
  return image.Picked(components);
}

// The current image is `expected`, in whichever packing, and also the second time.
void ExpectImage(const Decoding& lmc, const Image& expected) {
  for (int fill = 0; fill < 2; ++fill) {
    const std::vector<Image> parts = lmc.FillParts();
    // Interleaved output is one part, and so is a single component in either packing. Otherwise
    // there is one part per component.
    if (parts.size() == 1) {
      EXPECT_EQ(parts[0].bytes, expected.bytes);
      continue;
    }
    // A failed assertion returns from this helper only; the calling test goes on.
    ASSERT_EQ(parts.size(), expected.componentCount);
    for (uint32_t c = 0; c < parts.size(); ++c) {
      EXPECT_EQ(parts[c].bytes, expected.Picked({c}).bytes);
    }
  }
}

struct Form {
  uint32_t depth;
  bool packBits;
  uint32_t packing;
  bool reduce;

  // Eight bits are also requested of files that already have them, where the wish must change
  // nothing.
  DecodeWishes Wishes(uint32_t transparency = eQUORTransparencyOptionNative) const {
    return {.depth = reduce ? eQUORBitDepthOptionEightBits : eQUORBitDepthOptionNative,
            .transparency = transparency,
            .packing = packing};
  }
};

std::vector<Form> AllForms() {
  std::vector<Form> forms;
  for (uint32_t i = 0; i < 16; ++i) {
    // Each bit of i sets one field. For example, 13 is binary 1101: 16 bits, no PackBits, packing
    // 1, reduced.
    forms.push_back({i & 1 ? 16u : 8u, (i & 2) != 0, i >> 2 & 1, (i & 8) != 0});
  }
  return forms;
}

TEST(LmcComposite, EveryModeDepthCompressionAndPacking) {
  const std::tuple<uint16_t, uint32_t, QUORColorSpace> modes[] = {
      {kLmcBitmap, 1, eQUORColorSpaceGrey},
      {kLmcGrey, 1, eQUORColorSpaceGrey},
      {kLmcRgb, 3, eQUORColorSpaceRGB},
      {kLmcLab, 3, eQUORColorSpaceLab},
      {kLmcCmyk, 4, eQUORColorSpaceCMYK}};
  for (const auto& [mode, colors, space] : modes) {
    for (const Form& form : AllForms()) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << testing::PrintToString(form));
      // Two channels more than the colours: the first is the merged alpha, the second a spare that
      // must never be handed out.
      const Image stored = LmcTestImage(kSize, colors + 2, form.depth);
      const ByteVector file = BuildLmc({.mode = mode,
                                        .composite = stored,
                                        .packBits = form.packBits,
                                        .mergedTransparency = true});
      Image expected = form.reduce ? HighBytes(stored) : stored;
      // Interleaved CMYK output has its alpha, component 4 after the four inks, inverted. Planar
      // output keeps it as stored.
      if (mode == kLmcCmyk && form.packing == eQUORPackingInterleaved) {
        expected = Changed(expected, expected.bitDepth,
                           [](uint32_t value, uint32_t c) { return c == 4 ? ~value : value; });
      }
      const Decoding lmc(file, form.Wishes());
      EXPECT_EQ(lmc.Ask(QUORDecoderGetColorSpace), space);
      EXPECT_EQ(lmc.Ask(QUORDecoderGetTransparencyType), eQUORTransparencyMerged);
      // A bitmap reports merged transparency like the others but hands out no alpha, so its only
      // component is a colour.
      EXPECT_EQ(lmc.ComponentTypes().back(), mode == kLmcBitmap ? kColor : kAlpha);
      ExpectImage(lmc, Leading(expected, mode == kLmcBitmap ? 1 : colors + 1));
      ExpectImage(Decoding(file, form.Wishes(eQUORTransparencyOptionDropAlpha)),
                  Leading(expected, colors));
    }
  }
}

TEST(LmcComposite, MissingChannelsAreTheFillValue) {
  const Image stored = LmcTestImage(kSize, 3, 16);
  const ByteVector rgb = BuildLmc({.composite = stored});
  // The file stores three channels. What fills the fourth depends on its role: the requested value
  // for an added alpha, 0 for the missing ink, and 255 in each byte for a promised merged alpha.
  EXPECT_THAT(Decode(rgb, kWithAddedAlpha).Picked({3}).bytes, Each(DecodeWishes::kAlpha));
  EXPECT_THAT(Decode(BuildLmc({.mode = kLmcCmyk, .composite = stored})).Picked({3}).bytes, Each(0));
  const ByteVector merged = BuildLmc({.composite = stored, .mergedTransparency = true});
  EXPECT_THAT(Decode(merged).Picked({3}).bytes, Each(255));
  // Interleaved output can be filled in for the missing alpha, but a request for separate planes
  // is refused.
  EXPECT_EQ(CodeOfDecodingAll(merged, kInPlanes), eQUORErrorInvalidArgument);
}

TEST(LmcComposite, BitmapsAreInvertedOrExpanded) {
  Image stored = Image::Blank({3, 2}, 1, 1);
  // Rows of three pixels, 100 and 011, each padded to a byte. A set bit is black, so the first row
  // expands to 0, 255, 255. Packed output inverts whole bytes, padding included: 0x80 becomes
  // 0x7F.
  stored.bytes = {0x80, 0x60};
  constexpr uint8_t kA = DecodeWishes::kAlpha;
  for (const bool packBits : {false, true}) {
    const ByteVector file =
        BuildLmc({.mode = kLmcBitmap, .composite = stored, .packBits = packBits});
    EXPECT_THAT(Decode(file).bytes, ElementsAre(0x7F, 0x9F));
    for (const uint32_t depth : {eQUORBitDepthOptionEightBits, eQUORBitDepthOptionUnpacked}) {
      EXPECT_THAT(Decode(file, DecodeWishes{.depth = depth}).bytes,
                  ElementsAre(0, 255, 255, 255, 0, 0));
    }
    // Adding alpha expands the bits to bytes even though no depth was requested.
    EXPECT_THAT(Decode(file, kWithAddedAlpha).bytes,
                ElementsAre(0, kA, 255, kA, 255, kA, 255, kA, 0, kA, 0, kA));
  }
}

TEST(LmcComposite, IndicesComeAsTheyAreOrThroughThePalette) {
  constexpr uint32_t kTransparent = 255;
  // The file keeps its palette in planes, 256 values per colour, so component c of entry i is at
  // 256 * c + i.
  const ByteVector planes = NoiseImage({256, 3}, 1).bytes;
  const Image indices = LmcTestImage(kSize, 1, 8);
  // Picking component 0 four times gives the callback the index for each output component. Only
  // index 255 gets an alpha of 0.
  const Image colors = Changed(indices.Picked({0, 0, 0, 0}), 8, [&](uint32_t index, uint32_t c) {
    return c < 3 ? planes[256 * c + index] : index == kTransparent ? 0 : 255;
  });
  for (const bool packBits : {false, true}) {
    LmcFile document = {
        .mode = kLmcIndexed, .composite = indices, .packBits = packBits, .colorModeData = planes};
    const ByteVector opaque = BuildLmc(document);
    EXPECT_EQ(Decode(opaque, kWithColors).bytes, Leading(colors, 3).bytes);
    EXPECT_THAT(Decode(opaque, kWithAddedAlpha).Picked({3}).bytes, Each(DecodeWishes::kAlpha));

    document.resources = {{1047, {0, kTransparent}}};
    const ByteVector file = BuildLmc(document);
    const Decoding lmc(file);
    ExpectImage(lmc, indices);
    EXPECT_EQ(lmc.Ask(QUORDecoderGetTransparencyType), eQUORTransparencyPalette);
    EXPECT_EQ(lmc.Ask(QUORDecoderGetPaletteFullyTransparentValue), kTransparent);
    // The palette handed out is interleaved: component 2 of entry 7 is at 23 there and at 519 in
    // the file's planes.
    EXPECT_EQ(static_cast<const uint8_t*>(lmc.Palette().entries)[3 * 7 + 2], planes[512 + 7]);
    for (const uint32_t packing : {eQUORPackingInterleaved, eQUORPackingPlanar}) {
      ExpectImage(
          Decoding(file, DecodeWishes{.palette = eQUORPaletteOptionColors, .packing = packing}),
          colors);
    }
  }
}

// A header byte up to 0x7F copies that many bytes plus one; from 0x81 it repeats the next byte 257
// minus header times, so 0xFE gives three. 0x80 does nothing. Runs past the six-byte row are cut,
// as when 0xF7 offers ten bytes for four places. Whatever the packed data fails to supply becomes
// 255.
TEST(LmcComposite, PackBitsRowsAreCutOrCompleted) {
  const std::pair<ByteVector, ByteVector> cases[] = {
      {{0xFE, 0xAA, 0x02, 1, 2, 3}, {0xAA, 0xAA, 0xAA, 1, 2, 3}},
      {{0x01, 1, 2, 0xF7, 9, 0x00, 7}, {1, 2, 9, 9, 9, 9}},
      {{0xFD, 1, 0x03, 2, 3, 4, 5}, {1, 1, 1, 1, 2, 3}},
      {{0x80, 0x04, 1, 2}, {1, 2, 255, 255, 255, 255}},
      {{0x00, 1, 0xFE}, {1, 255, 255, 255, 255, 255}},
      {{}, ByteVector(6, 255)}};
  for (const auto& [packed, row] : cases) {
    ByteBuilder file = {BuildLmc({.mode = kLmcGrey, .composite = Image::Blank({6, 1}, 1)})};
    // Removes the two-byte compression field and the uncompressed row, so that a hand-made
    // PackBits row can take their place.
    file.bytes.resize(file.bytes.size() - 2 - row.size());
    // Writes the compression, the packed length and the data. The zeros behind them would show up
    // in place of 255 if a row were read beyond its length.
    file.BE(2, 1).BE(2, std::ssize(packed)).Add(packed).Zeros(10);
    EXPECT_EQ(Decode(file.bytes).bytes, row);
  }
}

TEST(LmcLayers, ComeInTheirOwnSizeWithTheirOpacity) {
  constexpr uint32_t kOpacity = 128;
  for (const uint16_t mode : {kLmcRgb, kLmcCmyk}) {
    for (const Form& form : AllForms()) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << testing::PrintToString(form));
      // Has no width, so stepping must pass over it, both before the first real layer and after
      // the last.
      const LmcLayer empty = {.channelIds = {0}, .image = Image::Blank({0, 4}, 1, form.depth)};
      // Channel -1 is the alpha and -2 a mask, which must not appear in the output.
      const LmcLayer masked = {
          -3, 2, {-1, 0, 1, 2, -2}, LmcTestImage({10, 7}, 5, form.depth, 2), kOpacity};
      const LmcLayer plain = {0, 0, {0, 1, 2}, LmcTestImage({3, 2}, 3, form.depth, 3)};
      const ByteVector file = BuildLmc({.mode = mode,
                                        .composite = LmcTestImage({4, 4}, 4, form.depth),
                                        .packBits = form.packBits,
                                        .layers = {empty, masked, plain, empty}});
      const Image first = form.reduce ? HighBytes(masked.image) : masked.image;

      const Decoding lmc(file, form.Wishes());
      // Decoding starts at the composite, so the first step leads to a layer.
      ASSERT_TRUE(lmc.NextImage());
      EXPECT_THAT(lmc.ComponentTypes(), ElementsAre(kAlpha, kColor, kColor, kColor));
      EXPECT_EQ(lmc.Ask(QUORDecoderGetTransparencyType), eQUORTransparencyAssociated);
      // The alpha stays in front, where the file stores it. Opacity applies after any reduction to
      // eight bits and rounds down: 200 * 128 / 255 gives 100. CMYK then inverts the result in
      // both packings.
      ExpectImage(lmc, Changed(Leading(first, 4), first.bitDepth, [&](uint32_t value, uint32_t c) {
                    const uint32_t alpha = value * kOpacity / 255;
                    return c != 0 ? value : mode == kLmcCmyk ? ~alpha : alpha;
                  }));
      ASSERT_TRUE(lmc.NextImage());
      ExpectImage(lmc, form.reduce ? HighBytes(plain.image) : plain.image);
      EXPECT_FALSE(lmc.NextImage());
      // Once the layers are used up there is no current image, and queries about it fail.
      EXPECT_EQ(CodeOf([&] { lmc.Size(); }), eQUORErrorLayerNotFound);
      EXPECT_EQ(CodeOf([&] { lmc.Ask(QUORDecoderGetColorSpace); }), eQUORErrorLayerNotFound);

      const Decoding opaque(file, form.Wishes(eQUORTransparencyOptionDropAlpha));
      opaque.NextImage();
      // Without its alpha the layer gives its plain colours; the opacity must not darken them.
      ExpectImage(opaque, first.Picked({1, 2, 3}));
    }
  }
}

TEST(LmcLayers, AnAddedAlphaIsTheOpacity) {
  // No channel has id -1, so the alpha has to be added. It takes the layer's opacity of 77,
  // neither the mask nor the usual fill value.
  const LmcLayer layer = {0, 0, {0, 1, 2, -2}, LmcTestImage({3, 2}, 4, 8), 77};
  const ByteVector file = BuildLmc({.composite = LmcTestImage({4, 4}, 3, 8), .layers = {layer}});
  const Decoding lmc(file, kWithAddedAlpha);
  lmc.NextImage();
  EXPECT_THAT(lmc.ComponentTypes(), ElementsAre(kColor, kColor, kColor, kAlpha));
  EXPECT_THAT(lmc.Fill().Picked({3}).bytes, Each(77));
}

}  // namespace
}  // namespace QUOR::Test
