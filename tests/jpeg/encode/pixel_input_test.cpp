/*
 * Encodes synthetic and photographic images with the engine and compares the output with a plain
 * recalculation, with libjpeg, or with another encoding of the same image. Choose and
 * WithUnitTables build the settings, and ExpectExact does the bulk of the checking: it encodes,
 * lets ReferenceEncoder work out the coefficients and Huffman tables from the same image, then
 * encodes again under other conditions. Further tests look at how progressive scans are laid out
 * and at encoding in bands of rows. The last ones drive the encoder call by call and check its
 * error codes, and what state a refusal or a failed write leaves behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/processor.h"
#include "reference.h"
#include "support/files.h"
#include "support/jpeg_files.h"

namespace QUOR::Test {
namespace {

using enum GXJPEG::Impl::Marker;

// Ties a format to the number of channels its test image must have. The native format is listed
// once for each count from 1 to 4, as it is not bound to one.
struct Input {
  GXJPEGColorFormat format;
  uint32_t components;
};

constexpr Input kInputs[] = {{eGXJPEGColorGrey, 1},   {eGXJPEGColorRGB, 3},
                             {eGXJPEGColorCMYK, 4},   {eGXJPEGColorInvertedCMYK, 4},
                             {eGXJPEGColorNative, 1}, {eGXJPEGColorNative, 2},
                             {eGXJPEGColorNative, 3}, {eGXJPEGColorNative, 4}};

// Takes level, mode and method as bare numbers, so that tests can loop over them and can also ask
// for values that must be refused, such as level 13 or method 4.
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
  // The settings are a copy, so a caller can derive several variants from one. Only table 0 is
  // filled, and components past the end of `sampling` keep the factors they came with, which is
  // how a later test leaves a third component without any.
  GXJPEGQuantizationInfo& custom = settings.parameters.custom;
  settings.parameters.qualityLevel = eGXJPEGQualityCustom;
  std::ranges::fill(custom.tables[0], 1);
  for (size_t c = 0; c < sampling.size(); ++c) {
    custom.horizontalSampling[c] = static_cast<uint8_t>(sampling[c].h);
    custom.verticalSampling[c] = static_cast<uint8_t>(sampling[c].v);
  }
  return settings;
}

// The data of the n-th segment with this marker.
ByteVector SegmentOf(const ByteVector& file, uint8_t marker, size_t n = 0) {
  // The 4 skips the two bytes of the marker and the two of the segment's length.
  return {file.data() + FindJpegMarker(file, marker, n) + 4,
          file.data() + EndOfJpegSegment(file, marker, n)};
}

// The Huffman tables also show the blocks that only fill up MCUs, which a decoder does not.
// Also holds the two instruction sets, and two thread counts, against each other.
void ExpectExact(const Image& image, EngineSettings settings) {
  SCOPED_TRACE(testing::Message() << settings << ", " << image.size);
  const ByteVector file = EncodeWithEngine(image, settings);
  const ReferenceEncoder reference(image, settings, file);
  EXPECT_TRUE(reference.Coded() == reference.Coefficients());
  // The reference counts only sequential symbols, a size for DC and a run with a size for AC, so
  // it has no answer for the end-of-band runs of progressive files.
  if (settings.parameters.mode <= eGXJPEGModeExtended &&
      settings.parameters.method <= eGXJPEGMethodSingleThread) {
    EXPECT_TRUE(SegmentOf(file, kDHT) == reference.HuffmanSegment());
  }

  // Stays in force until the function returns, so the second encoding runs under it. That encoding
  // must match byte for byte, not just in its coefficients.
  const Impl::BaselineInstructionsOnly sse2;
  settings.threadCount = 1;
  EXPECT_TRUE(EncodeWithEngine(image, settings) == file);
}

// Each block is black and white in the pattern of one frequency, or of its negative: the largest
// value that every step of the transform can meet.
Image ExtremeBlocks() {
  // 16 by 8 blocks: the column of blocks modulo 8 gives the horizontal frequency and the row of
  // blocks the vertical one. The right half repeats the left with black and white exchanged.
  Image image = Image::Blank({128, 64}, 1);
  for (uint32_t y = 0; y < 64; ++y) {
    for (uint32_t x = 0; x < 128; ++x) {
      const auto wave = [](uint32_t i) {
        // Never zero, so each pixel has a clear sign: a zero would need (2 * (i % 8) + 1) * (i /
        // 8) to be an odd multiple of 8, and an odd number times at most 7 cannot be one.
        return std::cos((2 * (i % 8) + 1) * (i / 8) * M_PI / 16);
      };
      image.Set(x, y, 0, (wave(x % 64) * wave(y) > 0) == (x < 64) ? 255 : 0);
    }
  }
  return image;
}

TEST(JpegPixelInput, EveryFormatAndEdgeIsExact) {
  // 165 pixels are 21 MCUs of 8 pixels or 11 of 16, so the last MCU has index 20 or 10, both
  // multiples of the sampling step of 10. The other widths end on MCUs that the step passes over,
  // except where the first MCU is also the last.
  for (const auto [format, components] : kInputs) {
    // The fast transform's sample takes in the last MCU of a row of 165 pixels.
    for (const QUORDimension size :
         {QUORDimension{1, 1}, {21, 3}, {32, 16}, {41, 25}, {165, 9}, {293, 17}}) {
      const Image image = NoiseImage(size, components);
      for (const uint32_t method : {eGXJPEGMethodDefault, eGXJPEGMethodSingleThread}) {
        const EngineSettings settings = Choose(0, 0, method, format);
        ExpectExact(image, WithUnitTables(settings, {{}, {}, {}, {}}));
        // With four components this makes 4 + 1 + 1 + 4 = 10 blocks, the most that JPEG allows in
        // an MCU. Images with fewer components leave the later factors unused.
        ExpectExact(image, WithUnitTables(settings, {{2, 2}, {}, {}, {2, 2}}));
      }
    }
  }
}

// So wide that the sampled MCUs of one row fill more than a tile.
TEST(JpegPixelInput, TheFastTransformSamplesEveryTenthColumn) {
  for (const uint32_t level : {6, 9}) ExpectExact(SmoothImage({2730, 20}, 3), Choose(level, 0, 0));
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
  // Four components of which three are 2 x 2 are too many blocks for an MCU, unless all share a
  // factor.
  const Image inks = NoiseImage({45, 19}, 4);
  const EngineSettings cmyk = Choose(0, 0, 0, eGXJPEGColorCMYK);
  // All four share the horizontal factor 2. Divided by it, the MCU has 2 + 2 + 2 + 1 = 7 blocks
  // instead of 14.
  ExpectExact(inks, WithUnitTables(cmyk, {{2, 2}, {2, 2}, {2, 2}, {2, 1}}));
  // No factor is common to all here, and 4 + 4 + 2 blocks are already the limit of 10 before the
  // last component adds its own.
  EXPECT_EQ(EngineEncoding(WithUnitTables(cmyk, {{2, 2}, {2, 2}, {2, 1}, {}})).Encode(inks),
            eGXJPEGErrorInvalidArgument);
}

TEST(JpegPixelInput, NeitherTransformOverflows) {
  for (const bool alternate : {false, true}) {
    // The reference calculates in int, so an overflow inside the engine would show up as a
    // differing coefficient.
    EngineSettings settings = Choose(0, 0, eGXJPEGMethodBandTasks, eGXJPEGColorGrey);
    settings.alternate = alternate;
    ExpectExact(ExtremeBlocks(), WithUnitTables(settings, {{}}));
  }
}

TEST(JpegPixelInput, EveryWayOfQuantisingIsExact) {
  const Image image = Photograph().Cropped({1700, 760}, {120, 56});
  // Levels 11 and 12 lie on edges of the reference's rules: at 11 the alternate transform no
  // longer trims blocks from the end, and from 12 on the clipping option has no effect on a plain
  // level.
  for (const uint32_t level : {0, 8, 11, 12, 402, 501}) {
    for (const uint32_t method : {1, 2, 3}) {
      for (const uint32_t mode : {eGXJPEGModeExtended, eGXJPEGModeProgressiveRefinedTwice}) {
        // Only method 2 runs the full set. Methods 1 and 3 skip level 402 and the progressive
        // mode.
        if (method != 2 && (level == 402 || mode != eGXJPEGModeExtended)) continue;
        for (const int variant : {0, 1, 2, 3}) {
          EngineSettings settings = Choose(level, mode, method);
          // Bit 0 of the variant picks the transform and bit 1 the clipping, so variant 3 has
          // both.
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
  // These four entries have 1, 3, 4 and 2 components, so each possible count is covered.
  for (const Input input : {kInputs[0], kInputs[1], kInputs[2], kInputs[5]}) {
    for (const Image& image :
         {NoiseImage({35, 21}, input.components), SmoothImage({131, 70}, input.components)}) {
      for (const uint32_t level : {3, 9, 12}) {
        const auto coefficients = [&](uint32_t mode) {
          return Libjpeg::ReadCoefficients(
              EncodeWithEngine(image, Choose(level, mode, 2, input.format)));
        };
        // The mode decides only how coefficients are spread over scans, never their values, so the
        // baseline file serves as the answer for all the progressive ones.
        const Libjpeg::Coefficients sequential = coefficients(eGXJPEGModeBaseline);
        for (const uint32_t mode : {4, 5, 6, 7}) {
          EXPECT_TRUE(coefficients(mode) == sequential) << level << ", mode " << mode;
        }
      }
    }
  }
}

// Turns the data of an SOS segment into text: a count, then two bytes for each component, then Ss,
// Se and a byte with Ah and Al. The bytes 2, 0, 0x00, 1, 0x11, 0, 63, 0 become "0:00 1:11 0-63
// 00".
std::string DescribeScan(const ByteVector& header) {
  using std::to_string;
  const auto nibbles = [](uint8_t byte) { return to_string(byte / 16) + to_string(byte % 16); };
  std::string text;
  auto at = header.begin() + 1;
  for (int i = 0; i < header[0]; ++i, at += 2)
    text += to_string(at[0]) + ':' + nibbles(at[1]) + ' ';
  // The loop has moved `at` past the last component, so it now points at Ss.
  return text + to_string(at[0]) + '-' + to_string(at[1]) + ' ' + nibbles(at[2]);
}

TEST(JpegPixelInput, ScansFollowTheirScripts) {
  // For one luminance and one chrominance component. Each scan is given as its components, with
  // their DC and AC tables, and then Ss-Se Ah Al.
  const std::pair<uint32_t, std::vector<std::string>> scripts[] = {
      {1, {"0:00 1:11 0-63 00"}},
      {3, {"0:00 1:10 0-0 00", "0:00 1-5 00", "1:02 1-5 00", "0:01 6-63 00", "1:03 6-63 00"}},
      {6,
       {"0:00 1:10 0-0 00", "0:00 1-2 00", "1:02 1-2 00", "0:00 3-5 00", "1:02 3-5 00",
        "0:01 6-14 00", "1:03 6-14 00", "0:01 15-63 00", "1:03 15-63 00"}},
      {5,
       {"0:00 1:10 0-0 00", "0:00 1-5 01", "1:03 1-5 01", "0:01 6-63 01", "1:03 6-63 01",
        "0:02 1-63 10", "1:02 1-63 10"}},
      {7,
       {"0:00 1:10 0-0 01", "0:00 1-5 02", "1:03 1-5 02", "0:01 6-63 02", "1:03 6-63 02",
        "0:02 1-63 21", "1:02 1-63 21", "0:00 1:10 0-0 10", "0:02 1-63 10", "1:02 1-63 10"}}};
  // In a refined script Al falls by one with each pass over a coefficient. In mode 7 an AC value
  // of 6, binary 110, is sent as 1 with Al 2, then its next bit 1 with Al 1, then its last bit 0
  // with Al 0.
  for (const auto& [mode, scans] : scripts) {
    const ByteVector file =
        EncodeWithEngine(SmoothImage({40, 9}, 2), Choose(3, mode, 2, eGXJPEGColorNative));
    // The sequential file restarts after each row of MCUs: 40 pixels at 16 to an MCU are 3 MCUs.
    // The progressive ones have an interval of 0, which means no restarts.
    EXPECT_EQ(SegmentOf(file, kDRI), ByteVector({0, uint8_t(mode == 1 ? 3 : 0)}));
    // Precision 8, height 9, width 40 and two components, each with its identifier, sampling
    // factors and quantiser table. Identifiers count from 0.
    EXPECT_EQ(SegmentOf(file, mode == 1 ? kSOF0 : kSOF2),
              ByteVector({8, 0, 9, 0, 40, 2, 0, 0x22, 0, 1, 0x11, 1}));
    for (size_t n = 0; n < scans.size(); ++n) {
      EXPECT_EQ(DescribeScan(SegmentOf(file, kSOS, n)), scans[n]) << "mode " << mode;
    }
  }
}

// Stripes give every block a large coefficient, so the refinement scans' runs carry correction
// bits.
TEST(JpegPixelInput, EndOfBandRunsPassTheirLimit) {
  // 200 by 175 blocks are 35000, more than the 32767 that one end-of-band run can express, so a
  // band that is empty throughout must be split into several runs.
  Image image = Image::Blank({1600, 1400}, 1);
  for (size_t i = 0; i < image.bytes.size(); ++i) {
    // The width is a multiple of 8, so i % 8 is the column within a block, and the wave is the
    // lowest horizontal frequency. The higher bands stay almost empty.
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
  // The restart after each MCU row must match the engine's, because it resets the DC prediction
  // and adds markers to the scan data.
  const ByteVector theirs =
      Libjpeg::Write(Libjpeg::ReadCoefficients(ours), {.restartRows = 1, .optimize = true});
  const auto scanData = [](const ByteVector& file) {
    // The start of an SOS segment for three components, whose length is 6 + 2 * 3 = 12. Adding the
    // marker's two bytes gives the 14 to skip before the entropy-coded data.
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
    // Heights below, on and beside multiples of 8 and 16, so that bands also end in the middle of
    // a block row. A height of 47 leaves a last band of 9 rows.
    for (const uint16_t height : {1, 5, 16, 47, 48, 70, 150}) {
      EngineEncoding encoding(Choose(5, 0, method));
      const GXJPEGImageDescription description = encoding.Describe(image);
      ASSERT_EQ(GXJPEGEncoderBeginEncode(encoding, &description), eGXJPEGErrorNone);
      for (uint16_t y = 0; y < 150; y += height) {
        const uint16_t count = std::min<uint16_t>(height, 150 - y);
        const Image band = image.Cropped({0, y}, {50, count});
        const GXJPEGPlaneDescriptor rows = EngineEncoding::Planes(band);
        // A band must begin at the row where the last one ended. The refusal must leave the
        // encoder as it was, since the same rows are then accepted at y.
        ASSERT_EQ(GXJPEGEncoderEncodeRows(encoding, {uint16_t(y + 1), 1, count, 50}, &rows),
                  eGXJPEGErrorInvalidArgument);
        ASSERT_EQ(GXJPEGEncoderEncodeRows(encoding, {y, 1, count, 50}, &rows), eGXJPEGErrorNone);
      }
      // No closing call is made: the band with the last row completes the file, which is flushed
      // exactly once, at its full length. After that the encoder takes no second image.
      EXPECT_TRUE(encoding.file == whole) << "method " << method << ", bands of " << height;
      EXPECT_EQ(encoding.flushedAt, std::vector{whole.size()});
      EXPECT_EQ(encoding.Encode(image), eGXJPEGErrorWriteFailed);
    }
  }
}

TEST(JpegPixelInput, TheCallersApp14ReplacesTheEngines) {
  const uint8_t data[] = {7};
  EngineEncoding encoding({});
  // Application segments are numbered 0 to 15, so 16 is refused, and without spoiling the encoder
  // for the calls that follow.
  EXPECT_EQ(GXJPEGEncoderWriteApplicationData(encoding, {data, 1, 16}),
            eGXJPEGErrorInvalidArgument);
  EXPECT_EQ(GXJPEGEncoderWriteApplicationData(encoding, {data, 1, 14}), eGXJPEGErrorNone);
  ASSERT_EQ(encoding.Encode(NoiseImage({9, 9}, 3)), eGXJPEGErrorNone);
  EXPECT_EQ(GXJPEGEncoderWriteApplicationData(encoding, {data, 1, 1}), eGXJPEGErrorSegmentTooLate);
  const std::vector<Libjpeg::Segment> segments = Libjpeg::ReadSegments(encoding.file);
  // A single segment with the caller's byte shows that the engine added no APP14 of its own beside
  // it.
  ASSERT_EQ(segments.size(), 1);
  EXPECT_EQ(segments[0].data, ByteVector{7});
}

TEST(JpegPixelInput, AFailedWriteClosesTheEncoder) {
  const Image image = NoiseImage({9, 9}, 3);
  EngineEncoding encoding({});
  encoding.acceptsBytes = false;
  EXPECT_EQ(encoding.Encode(image), eGXJPEGErrorWriteFailed);
  // The error outlasts its cause: although bytes are accepted again, the encoder still reports the
  // failed write, and nothing is ever flushed.
  encoding.acceptsBytes = true;
  const GXJPEGImageDescription description = encoding.Describe(image);
  EXPECT_EQ(GXJPEGEncoderBeginEncode(encoding, &description), eGXJPEGErrorWriteFailed);
  EXPECT_TRUE(encoding.flushedAt.empty());
}

TEST(JpegPixelInput, OptionsAreCheckedAndOnlyTasksNeedAScheduler) {
  for (const uint32_t method : {eGXJPEGMethodSingleThread, eGXJPEGMethodBandTasks}) {
    EngineEncoding encoding(Choose(8, 0, method));
    GXJPEGEncodeOptions options = {.simdEnabled = 0, .alternateSimdPath = 1};
    EXPECT_EQ(GXJPEGEncoderSetOptions(encoding, &options), eGXJPEGErrorNone);
    options = {.threadCount = 5, .reserved = 1};
    EXPECT_EQ(GXJPEGEncoderSetOptions(encoding, &options), eGXJPEGErrorInvalidArgument);
    GXJPEGEncoderGetOptions(encoding, &options);
    // Refused options leave nothing behind, so the count of 5 is not seen. The alternate path,
    // asked for together with disabled SIMD, was accepted but reads back as 0.
    EXPECT_EQ(options.threadCount, 0);
    EXPECT_EQ(options.alternateSimdPath, 0);
    EXPECT_EQ(encoding.Encode(NoiseImage({9, 9}, 3)), method == eGXJPEGMethodBandTasks
                                                          ? eGXJPEGErrorInvalidTaskScheduler
                                                          : eGXJPEGErrorNone);
  }
}

TEST(JpegPixelInput, RefusesWhatItCannotEncode) {
  const Image image = NoiseImage({9, 9}, 3);
  EngineSettings zeroQuantizer = WithUnitTables({}, {{}, {}, {}});
  // The last entry, so a check that stops early would miss it. The second setting overwrites the
  // same entry, leaving 256 as its only bad value.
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

  // No side may be empty, and the native format takes one to four planes.
  const GXJPEGPlaneDescriptor planes = EngineEncoding::Planes(image);
  const GXJPEGImageDescription descriptions[] = {{0, 9, 3, eGXJPEGColorRGB},
                                                 {9, 0, 3, eGXJPEGColorRGB},
                                                 {9, 9, 0, eGXJPEGColorNative},
                                                 {9, 9, 5, eGXJPEGColorNative}};
  for (const GXJPEGImageDescription& description : descriptions) {
    EngineEncoding encoding(Choose(8, 0, 3, description.colorFormat));
    EXPECT_EQ(encoding.Encode(description, planes), eGXJPEGErrorInvalidArgument);
    // The same encoder reports the bad description again instead of a failed write, so refusing an
    // argument does not close it.
    EXPECT_EQ(GXJPEGEncoderBeginEncode(encoding, &description), eGXJPEGErrorInvalidArgument);
  }
}

}  // namespace
}  // namespace QUOR::Test
