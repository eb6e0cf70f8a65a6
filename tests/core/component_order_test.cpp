#include <gmock/gmock.h>

#include <algorithm>

#include "support/decode_wishes.h"
#include "support/decoding.h"
#include "support/samples.h"

namespace QUOR::Test {
namespace {

struct OrderWish {
  const char* name;
  uint32_t color;
  uint32_t transparency;
  QUORComponentOrder order = eQUORComponentOrderNative;
  uint32_t alphaFirst = 0;
};

constexpr OrderWish kOrderWishes[] = {
    {"RGB", eQUORColorSpaceOptionRGB, eQUORTransparencyOptionNative},
    {"BGR", eQUORColorSpaceOptionBGR, eQUORTransparencyOptionNative},
    {"RGBA", eQUORColorSpaceOptionRGB, eQUORTransparencyOptionAddAlpha},
    {"BGRA", eQUORColorSpaceOptionBGR, eQUORTransparencyOptionAddAlpha},
    {"ARGB", eQUORColorSpaceOptionRGB, eQUORTransparencyOptionAddAlpha, eQUORComponentOrderNative,
     1},
    {"ABGR", eQUORColorSpaceOptionRGB, eQUORTransparencyOptionAddAlpha, eQUORComponentOrderReversed,
     1},
};

Configure Wanting(const OrderWish& wish) {
  return [wish](DecodeOptions* options) {
    DecodeWishes{.depth = eQUORBitDepthOptionEightBits,
                 .palette = eQUORPaletteOptionColors,
                 .color = wish.color,
                 .transparency = wish.transparency}(options);
    // Asked only where the wish differs from the colour space option, which sets an order too.
    if (wish.alphaFirst != 0) {
      Check(QUORDecodeOptionsSetComponentOrder(options, wish.order, wish.alphaFirst));
    }
  };
}

// The component order names, for red, green, blue and then alpha, the place of each among a
// pixel's samples; a JPEG decoder that adds alpha names alpha's place first. Whatever the options
// ask and a format grants, the colours lie where it says, and alpha in the place left, which the
// component query calls alpha. The colour query counts places in BMP files, the colours and then
// the added alpha in JPEG, and answers the index itself elsewhere, beyond the components only in
// WebP, AVIF and HEIF. One sample of each format, with every colour different, shows a misplaced
// sample.
TEST(ComponentOrder, SaysWhereEachFormatPutsTheColoursAndAlpha) {
  const std::vector<std::string> kNames = {"jpeg_444_metadata",
                                           "png_rgba_interlaced",
                                           "gif_still",
                                           "bmp_0",
                                           "tiff_metadata",
                                           "ico_6",
                                           "icns_1",
                                           "webp_lossless",
                                           "avif_alpha_10",
                                           "heif_alpha",
                                           "lmc_6"};
  std::vector<const Sample*> samples;
  for (const Sample& sample : Samples()) {
    if (std::ranges::find(kNames, sample.name) != kNames.end()) samples.push_back(&sample);
  }
  ASSERT_EQ(samples.size(), kNames.size());

  for (const Sample* sample : samples) {
    // LMC offers no RGB option, but delivers RGB as it is.
    OrderWish plain = kOrderWishes[0];
    if (sample->format == eQUORFormatLMC) plain.color = eQUORColorSpaceOptionNative;
    const Image reference = Decode(sample->file, Wanting(plain));
    for (const OrderWish& wish : kOrderWishes) {
      SCOPED_TRACE(sample->name + " in " + wish.name);
      if (CodeOfDecodingAll(sample->file, Wanting(wish)) != eQUORErrorNone) continue;  // Refused.
      const Decoding decoding(sample->file, Wanting(wish));
      const Image image = decoding.Fill();
      const uint32_t count = image.componentCount;
      const bool isJpegAlpha = sample->format == eQUORFormatJPEG && count == 4;
      const uint32_t firstColor = isJpegAlpha ? 1 : 0;
      const uint32_t alphaEntry = isJpegAlpha ? 0 : 3;

      for (uint32_t c = 0; c < 3; ++c) {
        for (uint32_t i = 0; i < image.size.width * image.size.height; ++i) {
          const uint32_t x = i % image.size.width, y = i / image.size.width;
          ASSERT_EQ(image.At(x, y, firstColor + c), reference.At(x, y, c)) << c << " at " << i;
        }
      }
      std::vector<uint32_t> places = image.order;
      std::ranges::sort(places);
      for (uint32_t place = 0; place < count; ++place) EXPECT_EQ(places[place], place);
      if (count == 4) {
        EXPECT_EQ(decoding.ComponentTypes()[image.order[alphaEntry]], eQUORComponentAlpha);
      }

      for (uint32_t index = 0; index < count; ++index) {
        uint32_t expected = index;
        if (sample->format == eQUORFormatBMP) {
          expected =
              static_cast<uint32_t>(std::ranges::find(image.order, index) - image.order.begin());
        } else if (sample->format == eQUORFormatJPEG && index < 3 &&
                   (wish.color == eQUORColorSpaceOptionBGR ||
                    wish.order == eQUORComponentOrderReversed)) {
          expected = 2 - index;
        }
        EXPECT_EQ(decoding.Ask(QUORDecoderGetColorInfo, index), expected) << index;
      }
      const bool answersAnyIndex = sample->format == eQUORFormatWEBP ||
                                   sample->format == eQUORFormatAVIF ||
                                   sample->format == eQUORFormatHEIF;
      uint32_t channel = 0;
      EXPECT_EQ(QUORDecoderGetColorInfo(decoding, count + 1, &channel) == eQUORErrorNone,
                answersAnyIndex);
    }
  }
}

}  // namespace
}  // namespace QUOR::Test
