#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/processor.h"
#include "reference.h"
#include "support/files.h"

namespace QUOR::Test {
namespace {

struct Input {
  GXJPEGColorFormat format;
  uint32_t components;
};

constexpr Input kInputs[] = {{eGXJPEGColorGrey, 1},   {eGXJPEGColorRGB, 3},
                             {eGXJPEGColorCMYK, 4},   {eGXJPEGColorInvertedCMYK, 4},
                             {eGXJPEGColorNative, 1}, {eGXJPEGColorNative, 2},
                             {eGXJPEGColorNative, 3}, {eGXJPEGColorNative, 4}};

EngineSettings Choose(uint32_t level, uint32_t mode, uint32_t method,
                      GXJPEGColorFormat format = eGXJPEGColorRGB) {
  return {.parameters = {.qualityLevel = GXJPEGQualityLevel{level},
                         .scaled = {0.5f, 0.75f, 0, 85, {2, 1, 1, 2}, {2, 1, 1, 2}},
                         .mode = GXJPEGEncodeMode{mode},
                         .method = GXJPEGEncodeMethod{method}},
          .format = format};
}

// Quantisers of 1 hide no error in the arithmetic, and have the largest reciprocals.
EngineSettings WithUnitTables(EngineSettings settings,
                              const std::vector<Libjpeg::Sampling>& sampling) {
  GXJPEGQuantizationInfo& custom = settings.parameters.custom;
  settings.parameters.qualityLevel = eGXJPEGQualityCustom;
  std::ranges::fill(custom.tables[0], 1);
  for (size_t c = 0; c < sampling.size(); ++c) {
    custom.horizontalSampling[c] = static_cast<uint8_t>(sampling[c].h);
    custom.verticalSampling[c] = static_cast<uint8_t>(sampling[c].v);
  }
  return settings;
}

// Also holds the two instruction sets, and two thread counts, against each other.
void ExpectExact(const Image& image, EngineSettings settings) {
  SCOPED_TRACE(testing::Message() << settings << ", " << image.size);
  const ByteVector file = EncodeWithEngine(image, settings);
  const Libjpeg::Coefficients coded = Libjpeg::ReadCoefficients(file);
  EXPECT_TRUE(coded == ReferenceCoefficients(image, settings, coded));

  const Impl::BaselineInstructionsOnly sse2;
  settings.threadCount = 1;
  EXPECT_TRUE(EncodeWithEngine(image, settings) == file);
}

// Each block is black and white in the pattern of one frequency, or of its negative: the largest
// value that every step of the transform can meet.
Image ExtremeBlocks() {
  Image image = Image::Blank({128, 64}, 1);
  for (uint32_t y = 0; y < 64; ++y) {
    for (uint32_t x = 0; x < 128; ++x) {
      const auto wave = [](uint32_t i) {
        return std::cos((2 * (i % 8) + 1) * (i / 8) * M_PI / 16);
      };
      image.Set(x, y, 0, (wave(x % 64) * wave(y) > 0) == (x < 64) ? 255 : 0);
    }
  }
  return image;
}

TEST(JpegPixelInput, EveryFormatAndEdgeIsExact) {
  for (const auto [format, components] : kInputs) {
    for (const QUORDimension size : {QUORDimension{1, 1}, {21, 3}, {32, 16}, {41, 25}, {293, 17}}) {
      const Image image = NoiseImage(size, components);
      const EngineSettings settings = Choose(0, 0, eGXJPEGMethodDefault, format);
      ExpectExact(image, WithUnitTables(settings, {{}, {}, {}, {}}));
      ExpectExact(image, WithUnitTables(settings, {{2, 2}, {}, {}, {2, 2}}));
    }
  }
}

TEST(JpegPixelInput, AnyMixOfSamplingFactorsIsConverted) {
  const std::vector<Libjpeg::Sampling> mixes[] = {
      {{2, 1}, {}, {}}, {{1, 2}, {}, {}},         {{2, 2}, {2, 1}, {1, 2}},
      {{}, {2, 2}, {}}, {{2, 1}, {2, 1}, {2, 1}}, {{2, 2}, {2, 2}, {2, 2}}};
  for (const auto& mix : mixes) {
    for (const uint32_t mode : {eGXJPEGModeBaseline, eGXJPEGModeProgressiveRefinedOnce}) {
      ExpectExact(NoiseImage({277, 19}, 3), WithUnitTables(Choose(0, mode, 0), mix));
    }
  }
}

TEST(JpegPixelInput, NeitherTransformOverflows) {
  for (const bool alternate : {false, true}) {
    EngineSettings settings = Choose(0, 0, eGXJPEGMethodBandTasks, eGXJPEGColorGrey);
    settings.alternate = alternate;
    ExpectExact(ExtremeBlocks(), WithUnitTables(settings, {{}}));
  }
}

TEST(JpegPixelInput, EveryWayOfQuantisingIsExact) {
  const Image image = Photograph().Cropped({1700, 760}, {120, 56});
  for (const uint32_t level : {0, 8, 11, 12, 402, 501}) {
    for (const uint32_t method : {1, 2, 3}) {
      for (const uint32_t mode : {eGXJPEGModeExtended, eGXJPEGModeProgressiveRefinedTwice}) {
        if (method != 2 && (level == 402 || mode != eGXJPEGModeExtended)) continue;
        for (const int variant : {0, 1, 2, 3}) {
          EngineSettings settings = Choose(level, mode, method);
          settings.alternate = variant & 1;
          settings.clipping = variant & 2;
          ExpectExact(image, settings);
          if (settings.clipping && level < 12) ExpectExact(SmoothImage({64, 64}, 3), settings);
        }
      }
    }
  }
}

TEST(JpegPixelInput, ProgressiveScriptsKeepEveryCoefficient) {
  for (const Input input : {kInputs[0], kInputs[1], kInputs[2], kInputs[5]}) {
    for (const Image& image :
         {NoiseImage({35, 21}, input.components), SmoothImage({131, 70}, input.components)}) {
      for (const uint32_t level : {3, 9, 12}) {
        const auto coefficients = [&](uint32_t mode) {
          return Libjpeg::ReadCoefficients(
              EncodeWithEngine(image, Choose(level, mode, 2, input.format)));
        };
        const Libjpeg::Coefficients sequential = coefficients(eGXJPEGModeBaseline);
        for (const uint32_t mode : {4, 5, 6, 7}) {
          EXPECT_TRUE(coefficients(mode) == sequential) << level << ", mode " << mode;
        }
      }
    }
  }
}

// Stripes give every block a large coefficient, so the refinement scans' runs carry correction
// bits.
TEST(JpegPixelInput, EndOfBandRunsPassTheirLimit) {
  Image image = Image::Blank({1600, 1400}, 1);
  for (size_t i = 0; i < image.bytes.size(); ++i) {
    image.bytes[i] = static_cast<uint8_t>(128 + 60 * std::cos((2 * (i % 8) + 1) * M_PI / 16));
  }
  const auto encode = [&](uint32_t mode) {
    return Libjpeg::ReadCoefficients(EncodeWithEngine(image, Choose(8, mode, 2, eGXJPEGColorGrey)));
  };
  EXPECT_TRUE(encode(eGXJPEGModeProgressiveRefinedTwice) == encode(eGXJPEGModeBaseline));
}

// Both follow T.81 K.2 to the letter, so from the Huffman tables on, the files can only differ in
// how they name things.
TEST(JpegPixelInput, OptimalTablesGiveTheSameBitsAsLibjpegs) {
  const ByteVector ours =
      EncodeWithEngine(Photograph().Cropped({1500, 700}, {400, 296}), Choose(11, 0, 2));
  const ByteVector theirs =
      Libjpeg::Write(Libjpeg::ReadCoefficients(ours), {.restartRows = 1, .optimize = true});
  const auto scanData = [](const ByteVector& file) {
    const uint8_t header[] = {0xFF, 0xDA, 0, 12};
    return ByteVector(std::ranges::search(file, header).begin() + 14, file.end());
  };
  EXPECT_TRUE(scanData(ours) == scanData(theirs));
}

TEST(JpegPixelInput, BandsOfAnyHeightGiveTheSameStream) {
  const Image image = SmoothImage({50, 150}, 3).Rearranged({2, 1, 0}, 4, 3);
  for (const uint32_t method : {1, 2, 3}) {
    // In bands, the fast transform gives way to the band tasks.
    const ByteVector whole = EncodeWithEngine(image, Choose(5, 0, method == 1 ? 3 : method));
    for (const uint16_t height : {1, 5, 16, 47, 48, 70, 150}) {
      EngineEncoding encoding(Choose(5, 0, method));
      const GXJPEGImageDescription description = encoding.Describe(image);
      ASSERT_EQ(GXJPEGEncoderBeginEncode(encoding, &description), eGXJPEGErrorNone);
      for (uint16_t y = 0; y < 150; y += height) {
        const uint16_t count = std::min<uint16_t>(height, 150 - y);
        const Image band = image.Cropped({0, y}, {50, count});
        const GXJPEGPlaneDescriptor rows = EngineEncoding::Planes(band);
        ASSERT_EQ(GXJPEGEncoderEncodeRows(encoding, {uint16_t(y + 1), 1, count, 50}, &rows),
                  eGXJPEGErrorInvalidArgument);
        ASSERT_EQ(GXJPEGEncoderEncodeRows(encoding, {y, 1, count, 50}, &rows), eGXJPEGErrorNone);
      }
      EXPECT_TRUE(encoding.file == whole) << "method " << method << ", bands of " << height;
      EXPECT_EQ(encoding.Encode(image), eGXJPEGErrorWriteFailed);
    }
  }
}

TEST(JpegPixelInput, TunerLeavesAFlatImageItsFixedQuantisers) {
  Image flat = Image::Blank({32, 32}, 1);
  std::ranges::fill(flat.bytes, 128 + 576 / 8);
  const auto quantizers =
      Libjpeg::ReadCoefficients(EncodeWithEngine(flat, Choose(401, 0, 2, eGXJPEGColorGrey)))
          .components[0]
          .quantizers;
  std::array<uint16_t, 64> expected;
  expected.fill(20);
  for (const int vital : {1, 2, 8, 9, 10, 16, 17, 24}) expected[vital] = 1;
  expected[0] = 4;
  EXPECT_EQ(quantizers, expected);
}

TEST(JpegPixelInput, TheCallersApp14ReplacesTheEngines) {
  const uint8_t data[] = {7};
  EngineEncoding encoding({});
  EXPECT_EQ(GXJPEGEncoderWriteApplicationData(encoding, {data, 1, 16}),
            eGXJPEGErrorInvalidArgument);
  EXPECT_EQ(GXJPEGEncoderWriteApplicationData(encoding, {data, 1, 14}), eGXJPEGErrorNone);
  ASSERT_EQ(encoding.Encode(NoiseImage({9, 9}, 3)), eGXJPEGErrorNone);
  EXPECT_EQ(GXJPEGEncoderWriteApplicationData(encoding, {data, 1, 1}), eGXJPEGErrorSegmentTooLate);
  const std::vector<Libjpeg::Segment> segments = Libjpeg::ReadSegments(encoding.file);
  ASSERT_EQ(segments.size(), 1);
  EXPECT_EQ(segments[0].data, ByteVector{7});
}

TEST(JpegPixelInput, RefusesWhatItCannotEncode) {
  const Image image = NoiseImage({9, 9}, 3);
  EngineSettings zeroQuantizer = WithUnitTables({}, {{}, {}, {}});
  zeroQuantizer.parameters.custom.tables[0][63] = 0;
  EngineSettings largeQuantizer = zeroQuantizer;
  largeQuantizer.parameters.custom.tables[0][63] = 256;
  EngineSettings noSuchTable = WithUnitTables({}, {{}, {}, {}});
  noSuchTable.parameters.custom.tableSelector[2] = 4;
  for (const EngineSettings& settings :
       {zeroQuantizer, largeQuantizer, noSuchTable, WithUnitTables({}, {{4, 1}, {}, {}}),
        WithUnitTables({}, {{}, {}}), Choose(13, 0, 0), Choose(8, eGXJPEGModeExtended, 4),
        Choose(8, 0, 0, eGXJPEGColorGrey), Choose(8, 0, 0, eGXJPEGColorAutomatic)}) {
    EXPECT_EQ(EngineEncoding(settings).Encode(image), eGXJPEGErrorInvalidArgument) << settings;
  }
  EXPECT_EQ(EngineEncoding(Choose(401, 0, 3)).Encode(image), eGXJPEGErrorUnexpected);
}

}  // namespace
}  // namespace QUOR::Test
