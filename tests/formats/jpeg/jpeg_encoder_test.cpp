/*
 * Encodes generated pictures and a crop of a photograph through the C encoder interface, then
 * checks the result by reading it with libjpeg, by listing its markers or by comparing its bytes
 * with another encoding. Whole images go through Describe, Write and Close, while bands need
 * Describe, a header call, rows in order and a finish call. Metadata and resampling are set
 * between the description and the first pixels. The failure tests repeat one encoding with a later
 * write or allocation failing each time, until an encoding gets through without a failure.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/files.h"
#include "support/jpeg_encoding.h"
#include "support/raw_encoding.h"
#include "support/test_allocator.h"

namespace QUOR::Test {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;
using testing::Pair;

constexpr JpegSettings kBandTasks = {.method = eQUORJpegMethodBandTasks};

Image Detail() { return Photograph().Cropped({1500, 640}, {480, 320}); }

// The markers of a file without metadata, in hexadecimal.
std::string Markers(const ByteVector& file) {
  std::string markers;
  for (size_t i = 0; i + 1 < file.size(); ++i) {
    // Coded data follows a plain FF byte with a stuffed 00, which must not be taken for a marker.
    if (file[i] != 0xFF || file[i + 1] == 0) continue;
    const uint8_t marker = file[i + 1];
    markers += {"0123456789ABCDEF"[marker / 16], "0123456789ABCDEF"[marker % 16], ' '};
    // The length is big-endian and counts its own two bytes, so FF DB 00 04 with two data bytes
    // moves i by 5, and the loop's own step then reaches the next marker at i + 6. D0 to D9 carry
    // no length. After DA only the scan header is skipped, so the coded data is searched byte by
    // byte and restart markers in it are found.
    if (marker < 0xD0 || marker > 0xD9) i += 1 + (file.at(i + 2) << 8 | file.at(i + 3));
  }
  return markers;
}

// Hands back the code instead of checking it, so that one helper serves both accepted and refused
// bands.
QUORError EncodeRows(Encoder* encoder, const Image& image, uint32_t first, uint32_t count) {
  const void* rows = image.Row(first);
  return QUOREncoderEncodeNRows(encoder, &rows, 1, first, count);
}

TEST(JpegEncoder, LibjpegReadsEveryCombination) {
  for (const QUORDimension size : {QUORDimension{1, 1}, {17, 9}, {70, 45}}) {
    for (const uint32_t components : {1, 3, 4}) {
      const Image image = SmoothImage(size, components);
      std::vector<JpegSettings> ways;
      // The 32 ways pair each of four methods with each of eight modes once, while level and
      // clipping vary alongside. Way 31, for example, is level 5, method 3 and mode 7 without
      // clipping.
      for (uint32_t way = 0; way < 8 * 4; ++way) {
        ways.push_back(
            {.level = way % 13, .method = way % 4, .mode = way / 4, .clipping = way % 3 == 0});
      }
      // The other sources of tables, in every mode.
      for (uint32_t mode = 0; mode < 8; ++mode) {
        const uint32_t method = mode % 4;
        // Tuned levels are paired with method 2 because the default method refuses them as not
        // supported. The other two scales stay inside their limits: vx runs from 3 to 10 and
        // post4Net from 0 to 98.
        ways.push_back({.level = eQUORJpegQualityTunedLow + mode % 3, .method = 2, .mode = mode});
        ways.push_back({.method = method, .mode = mode, .vx = uint8_t(mode + 3)});
        ways.push_back({.method = method, .mode = mode, .post4Net = uint8_t(14 * mode)});
        if (components == 4) continue;
        // Even modes get tables made for 2 by 2 sampling, odd modes for 2 by 1.
        const Libjpeg::WriteOptions subsampled = {.sampling = {{2, int(2 - mode % 2)}}};
        ways.push_back({.method = method, .mode = mode, .custom = LibjpegQuantization(subsampled)});
      }
      for (const JpegSettings& settings : ways) {
        // The index comes from the address, so settings has to stay a reference into ways. From 32
        // on, images with one or three components have four entries for each mode, which makes way
        // 37 the one with mode 1 and vx 4.
        const uint32_t way = &settings - ways.data();
        const Image read = ReadWithLibjpeg(EncodeJpeg(image, settings));
        ASSERT_EQ(read.size, size);
        if (components == 4) continue;
        EXPECT_GT(Psnr(read, image), 24) << size << ", " << components << ", " << way;
      }
    }
  }
}

TEST(JpegEncoder, BothKindsOfCmykAreCodedAsYcck) {
  const Image inks = SmoothImage({40, 24}, 4);
  const ByteVector file = EncodeJpeg(inks, {.level = eQUORJpegQualityFinest});
  Image read = inks;
  // The samples are compared with the inks as they were passed in, so values that came back
  // inverted would fall far below 44 dB.
  read.bytes = Libjpeg::Read(file, {.storedAs = Libjpeg::Space::kYCCK}).samples;
  EXPECT_GT(Psnr(read, inks), 44);

  Image inverted = inks;
  // An ink of 40 is passed as 215 here. Described as inverted it is the same picture, so the two
  // files must agree in every byte and not just look alike.
  for (uint8_t& value : inverted.bytes) value = 255 - value;
  JpegEncoding jpeg({.level = eQUORJpegQualityFinest});
  jpeg.Describe(inverted, eQUORColorSpaceInvertedCMYK);
  jpeg.Write(inverted);
  EXPECT_TRUE(jpeg.Close() == file);
}

TEST(JpegEncoder, SegmentsComeInTheirOrder) {
  // Twenty-four rows make three rows of blocks, with room for two restart markers between them.
  const Image grey = NoiseImage({8, 24}, 1);
  // Sequential files show these restarts as D0 and D1, and methods 3 and 4 add D2 after the last
  // row. Level 401 puts the quantization tables, DB, behind the frame header instead of before it.
  // Modes 3, 5, 6 and 7 are progressive, C2, with three, four, five and six scans and no restart
  // marker.
  const std::pair<JpegSettings, std::string> cases[] = {
      {{}, "D8 DB DD EE C0 C4 DA D0 D1 D9 "},
      {{.method = 2, .mode = 2}, "D8 DB DD EE C1 C4 DA D0 D1 D9 "},
      {{.method = 3, .mode = 8}, "D8 DB DD EE C0 C4 DA D0 D1 D2 D9 "},
      {{.method = 4}, "D8 DB DD EE C0 C4 DA D0 D1 D2 D9 "},
      {{.level = 401, .method = 2}, "D8 DD EE C0 DB C4 DA D0 D1 D9 "},
      {{.mode = 3}, "D8 DB DD EE C2 C4 DA DA DA D9 "},
      {{.mode = 5}, "D8 DB DD EE C2 C4 DA DA DA DA D9 "},
      {{.mode = 6}, "D8 DB DD EE C2 C4 DA DA DA DA DA D9 "},
      {{.mode = 7}, "D8 DB DD EE C2 C4 DA DA DA DA DA DA D9 "}};
  for (const auto& [settings, markers] : cases) {
    EXPECT_EQ(Markers(EncodeJpeg(grey, settings)), markers);
  }
}

TEST(JpegEncoder, MatchesLibjpegWithItsTables) {
  const Image image = Detail();
  for (const int sampling : {1, 2}) {
    // A restart after each row of blocks matches what this encoder writes in sequential files, so
    // the sizes can be compared fairly.
    const Libjpeg::WriteOptions options = {
        .sampling = {{sampling, sampling}}, .restartRows = 1, .optimize = true};
    const ByteVector theirs = Libjpeg::Write(Libjpeg::Pixels{480, 320, 3, image.bytes}, options);
    // The method number is the index. Against a libjpeg file of 100000 bytes, method 0 may differ
    // by 6000 bytes, method 2 by 2000 and method 3 by 10000.
    const double margins[] = {0.06, 0.06, 0.02, 0.1};
    for (const uint32_t method : {0, 2, 3}) {
      const ByteVector ours =
          EncodeJpeg(image, {.method = method, .custom = LibjpegQuantization(options)});
      EXPECT_NEAR(Psnr(ReadWithLibjpeg(ours), image), Psnr(ReadWithLibjpeg(theirs), image), 0.2);
      EXPECT_NEAR(double(ours.size()) / theirs.size(), 1, margins[method]) << method;
    }
  }
}

TEST(JpegEncoder, FinerSettingsGiveLargerAndTruerFiles) {
  // Each ladder is one scale of quality in rising order. They are climbed separately, since steps
  // of different scales are not comparable.
  std::vector<JpegSettings> ladders[4];
  for (uint32_t level = 0; level <= 12; ++level) ladders[0].push_back({.level = level});
  for (const uint32_t level : {401, 402, 403}) ladders[1].push_back({.level = level, .method = 2});
  for (const uint8_t level : {0, 2, 4, 6, 8, 10}) ladders[2].push_back({.vx = level});
  for (const uint8_t level : {0, 20, 50, 70, 100}) ladders[3].push_back({.post4Net = level});
  const Image image = Detail();
  for (const auto& ladder : ladders) {
    size_t size = 0;
    // The starting value is also a floor: the coarsest setting of each ladder has to exceed 30 dB.
    double psnr = 30;
    for (const JpegSettings& settings : ladder) {
      const ByteVector file = EncodeJpeg(image, settings);
      // The exchange returns the size of the previous file and stores the new one, so equal sizes
      // fail too.
      EXPECT_LT(std::exchange(size, file.size()), file.size());
      // This exchange needs a statement of its own. The comparison below reads psnr itself, and
      // the order in which the arguments of one call are evaluated is not fixed.
      const double previous = std::exchange(psnr, Psnr(ReadWithLibjpeg(file), image));
      EXPECT_LT(previous, psnr);
    }
  }
  EXPECT_LT(EncodeJpeg(image, {.clipping = true}).size(), EncodeJpeg(image).size());
}

TEST(JpegEncoder, TheLastChoiceOfQualityHolds) {
  const Image image = SmoothImage({24, 24}, 3);
  const QUORJpegQuantization custom = LibjpegQuantization({});
  // Both vx and custom are given, and the first comparison below shows that the custom tables are
  // the ones in force.
  const auto options = MakeJpegOptions({.vx = 3, .custom = custom});
  // Each call builds a new encoder from the same options object, so it picks up whatever was set
  // since the call before.
  const auto encode = [&] {
    Encoding jpeg(QUORLibCreateEncoderForJPEG, options.get());
    jpeg.Describe(image, eQUORColorSpaceRGB);
    jpeg.Write(image);
    return jpeg.Close();
  };
  // Neither refused call may disturb the earlier choice, hence the comparison with the custom
  // tables right after them.
  EXPECT_EQ(QUORJpegEncodeOptionsSetVXQuality(options.get(), 11), eQUORErrorInvalidArgument);
  EXPECT_EQ(QUORJpegEncodeOptionsSetCustomQuality(options.get(), nullptr),
            eQUORErrorInvalidArgument);
  EXPECT_TRUE(encode() == EncodeJpeg(image, {.custom = custom}));
  Check(QUORJpegEncodeOptionsSetPost4NetQuality(options.get(), 40));
  // A value of 40 on the scale just set must give the same bytes as 3 on the vx scale.
  EXPECT_TRUE(encode() == EncodeJpeg(image, {.vx = 3}));
  Check(QUORJpegEncodeOptionsSetQualityLevel(options.get(), 13));
  EXPECT_TRUE(encode() == EncodeJpeg(image));
}

TEST(JpegEncoder, TheLayoutOfThePixelsDoesNotMatter) {
  const Image image = NoiseImage({131, 20}, 3);
  // Settings is a copy because the packing is changed further down, after the interleaved
  // encodings have used it.
  for (JpegSettings settings : {JpegSettings{.level = 4}, kBandTasks}) {
    const ByteVector expected = EncodeJpeg(image, settings);
    EXPECT_TRUE(EncodeJpeg(image.Rearranged({2, 1, 0}, 3, 5), settings) == expected);
    EXPECT_TRUE(EncodeJpeg(image.Rearranged({3, 2, 1}, 4), settings) == expected);
    EXPECT_TRUE(EncodeJpeg(image.Rearranged({4, 0, 2}, 5), settings) == expected);

    std::vector<Image> planes(3, Image::Blank(image.size, 1).Rearranged({0}, 1, 7));
    for (uint32_t i = 0; i < image.bytes.size(); ++i) {
      // The bytes are packed pixel by pixel in rows of 131. Byte 400 is component 1 of pixel 133,
      // which lies at x 2 in row 1.
      planes[i % 3].Set(i / 3 % 131, i / 3 / 131, 0, image.bytes[i]);
    }
    settings.packing = eQUORPackingPlanar;
    JpegEncoding planar(settings);
    planar.Describe(planes[0], eQUORColorSpaceRGB);
    const void* buffers[] = {planes[0].Row(0), planes[1].Row(0), planes[2].Row(0)};
    // Two buffers cannot hold three components. The refusal must leave the encoder ready, as the
    // same one takes all three planes next.
    EXPECT_EQ(QUOREncoderWritePixelPartBuffers(planar, buffers, 2), eQUORErrorInvalidArgument);
    Check(QUOREncoderWritePixelPartBuffers(planar, buffers, 3));
    EXPECT_TRUE(planar.Close() == expected);
  }
}

TEST(JpegEncoder, Resamples) {
  const Image image = SmoothImage({60, 40}, 3);
  Image resampled = Image::Blank({25, 31}, 3);
  // The raw encoder does the same bicubic resampling on its own, which gives the pixels that the
  // JPEG encoder should have coded.
  resampled.bytes = EncodeRaw(image, {.method = eQUORResamplingBicubic, .size = resampled.size});

  JpegEncoding jpeg;
  jpeg.Describe(image, eQUORColorSpaceRGB);
  // A JPEG frame stores each side in 16 bits, so 65535 is the most and 65536 is refused even as a
  // resampled size.
  EXPECT_EQ(QUOREncoderSetImageResampling(jpeg, eQUORResamplingBicubic, {65536, 1}),
            eQUORErrorInvalidArgument);
  Check(QUOREncoderSetImageResampling(jpeg, eQUORResamplingBicubic, resampled.size));
  jpeg.Write(image);
  EXPECT_TRUE(jpeg.Close() == EncodeJpeg(resampled));
}

TEST(JpegEncoder, TakesBands) {
  const Image image = SmoothImage({30, 20}, 3);
  JpegEncoding jpeg(kBandTasks);
  jpeg.Describe(image, eQUORColorSpaceRGB);
  // Nothing is a file yet, and rows need their header first.
  EXPECT_EQ(QUOREncoderFinishEncoding(jpeg), eQUORErrorInvalidState);
  EXPECT_EQ(EncodeRows(jpeg, image, 0, 10), eQUORErrorInvalidState);
  Check(QUOREncoderWriteHeader(jpeg));
  // Ten rows end inside the second row of blocks, so the encoder has to carry two rows over to the
  // next band.
  Check(EncodeRows(jpeg, image, 0, 10));
  // Half a file is not finished.
  EXPECT_EQ(QUOREncoderFinishEncoding(jpeg), eQUORErrorInvalidState);
  // Rows 10 to 20 would pass the last row, 19. The count below tests overflow: 10 + UINT32_MAX
  // wraps to 9 in 32 bits, which a plain check of the sum against 20 would accept.
  EXPECT_EQ(EncodeRows(jpeg, image, 10, 11), eQUORErrorInvalidArgument);
  EXPECT_EQ(EncodeRows(jpeg, image, 10, UINT32_MAX), eQUORErrorInvalidArgument);
  EXPECT_EQ(CodeOf([&] { jpeg.Write(image); }), eQUORErrorInvalidState);
  // The colour space may be changed between bands, but rows are then refused until it is what the
  // header was written for. None of the refused calls uses up rows, so row 10 is still the next
  // one.
  Check(QUOREncoderSetColorSpace(jpeg, eQUORColorSpaceGrey));
  EXPECT_EQ(EncodeRows(jpeg, image, 10, 10), eQUORErrorInvalidState);
  Check(QUOREncoderSetColorSpace(jpeg, eQUORColorSpaceRGB));
  Check(EncodeRows(jpeg, image, 10, 10));
  // All 20 rows are in, so sending the last band again is out of order.
  EXPECT_EQ(EncodeRows(jpeg, image, 10, 10), eQUORErrorInvalidState);
  Check(QUOREncoderFinishEncoding(jpeg));
  EXPECT_TRUE(jpeg.Close() == EncodeJpeg(image, kBandTasks));

  JpegEncoding wholeOnly;
  wholeOnly.Describe(image, eQUORColorSpaceRGB);
  // The default method takes only whole images and so has no separate header step. After three
  // refusals the encoder must still accept the image.
  EXPECT_EQ(QUOREncoderWriteHeader(wholeOnly), eQUORErrorNotImplemented);
  EXPECT_EQ(EncodeRows(wholeOnly, image, 0, 10), eQUORErrorInvalidState);
  EXPECT_EQ(QUOREncoderFinishEncoding(wholeOnly), eQUORErrorInvalidState);
  wholeOnly.Write(image);
  Check(QUOREncoderFinishEncoding(wholeOnly));
  EXPECT_TRUE(wholeOnly.Close() == EncodeJpeg(image));
}

// Whether a method takes bands or not, rows before a header are out of order.
TEST(JpegEncoder, RefusesRowsBeforeTheHeaderWithEveryMethod) {
  const Image image = SmoothImage({30, 20}, 3);
  for (const uint32_t method : {eQUORJpegMethodDefault, eQUORJpegMethodFastTransform,
                                eQUORJpegMethodSingleThread, eQUORJpegMethodBandTasks}) {
    JpegEncoding jpeg({.method = method});
    jpeg.Describe(image, eQUORColorSpaceRGB);
    EXPECT_EQ(EncodeRows(jpeg, image, 0, 10), eQUORErrorInvalidState) << "method " << method;
    // Twenty-one rows are more than the image has, yet the answer is the invalid state: the order
    // of calls is checked before the range.
    EXPECT_EQ(EncodeRows(jpeg, image, 0, 21), eQUORErrorInvalidState) << "method " << method;
  }
}

TEST(JpegEncoder, ReportsProgressAndStops) {
  struct Watcher {
    uint32_t stopAt;
    std::vector<uint32_t> reports;
  };
  const auto run = [](const JpegSettings& settings, uint32_t height, uint32_t stopAt) {
    Watcher watcher = {stopAt};
    QUORProgressCallback callback;
    // The callback is a plain function pointer and the lambda captures nothing, so its state
    // travels through the context pointer. Returning false asks the encoder to stop.
    callback.progress = [](void* context, uint32_t done, uint32_t) {
      static_cast<Watcher*>(context)->reports.push_back(done);
      return done != static_cast<Watcher*>(context)->stopAt;
    };
    const Image image = SmoothImage({8, height}, 1);
    // The watcher is declared before the encoder and therefore outlives it, which matters as the
    // encoder holds its address.
    JpegEncoding jpeg(settings);
    Check(QUOREncoderRegisterProgressCallback(jpeg, callback, &watcher));
    jpeg.Describe(image, eQUORColorSpaceGrey);
    jpeg.Write(image);
    // A second image is refused after a stopped run as well as after a complete one.
    EXPECT_EQ(CodeOf([&] { jpeg.Write(image); }), eQUORErrorInvalidState);
    return std::pair(watcher.reports, Markers(jpeg.Close()).ends_with("D9 "));
  };
  // The expected reports fit a step of a tenth of the height, rounded down. For 25 rows that is 2,
  // so nine steps reach 18 and the last report gives all 25. Nine rows give a step of 0 and leave
  // just the final report. A stopAt of 0 matches none of the reports, so nothing stops.
  EXPECT_THAT(run(kBandTasks, 25, 0), Pair(ElementsAre(2, 4, 6, 8, 10, 12, 14, 16, 18, 25), true));
  EXPECT_THAT(run(kBandTasks, 25, 4), Pair(ElementsAre(2, 4), false));
  EXPECT_THAT(run(kBandTasks, 9, 0), Pair(ElementsAre(9), true));
  EXPECT_THAT(run({}, 25, 0), Pair(ElementsAre(25), true));
}

// Each segment as its APP number and its data.
std::vector<std::pair<int, std::string>> SegmentsAfter(uint32_t components,
                                                       const std::function<void(Encoder*)>& set) {
  const Image image = NoiseImage({1, 1}, components);
  JpegEncoding jpeg;
  jpeg.Describe(image, JpegColorSpaceOf(image));
  set(jpeg);
  // Writing comes after the setters, because the segments stand before the pixels in the file.
  jpeg.Write(image);
  std::vector<std::pair<int, std::string>> segments;
  for (const Libjpeg::Segment& segment : Libjpeg::ReadSegments(jpeg.Close())) {
    segments.emplace_back(segment.index, std::string(segment.data.begin(), segment.data.end()));
  }
  return segments;
}

TEST(JpegEncoder, WritesMetadataSegments) {
  const uint8_t data[] = {'a', 'b', 'c'};
  // The literal is split after \0 because an octal escape would swallow the 4 that follows. The
  // suffix keeps the zero bytes inside the string. In the block, 01 2C 80 00 is 300.5 in 16.16
  // fixed point, as 0x8000 is half of 65536, and 00 48 00 00 is 72.
  const std::string resolution =
      "Lumicraft 3.0\0"
      "4WIM\x03\xED\0\0\0\0\0\x10\x01\x2C\x80\0\0\1\0\1\0\x48\0\0\0\1\0\1"s;
  const auto setAll = [&](Encoder* jpeg) {
    EXPECT_EQ(QUOREncoderSetImageResolution(jpeg, eQUORResolutionPerMetre, 1, 1),
              eQUORErrorInvalidValue);
    Check(QUOREncoderSetImageResolution(jpeg, eQUORResolutionPerInch, 300.5, 72));
    for (const auto set :
         {QUOREncoderSetEXIF_1_Data, QUOREncoderSetEXIF_3_Data, QUOREncoderSetXMPData,
          QUOREncoderSetIPTCData, QUOREncoderSetICCProfile}) {
      Check(set(jpeg, data, 3));
    }
  };
  // JFIF holds whole numbers, so 300.5 becomes 01 2C, or 300, while the APP13 block keeps the
  // half. The three IPTC bytes get a zero after them to make their block even, and the length
  // still says 3.
  EXPECT_THAT(SegmentsAfter(3, setAll),
              ElementsAre(Pair(0, "JFIF\0\1\2\1\x01\x2C\0\x48\0\0"s), Pair(13, resolution),
                          Pair(1, "Exif\0\0abc"s), Pair(2, "Exif\0\0abc"s),
                          Pair(1, "http://ns.adobe.com/xap/1.0/\0abc"s),
                          Pair(13,
                               "Lumicraft 3.0\0"
                               "4WIM\4\4\0\0\0\0\0\3abc\0"s),
                          Pair(2, "ICC_PROFILE\0\1\1abc"s), Pair(14, "Vantu\0\x64\xC0\0\0\0\1"s)));

  const auto setResolution = [](Encoder* jpeg) {
    Check(QUOREncoderSetImageResolution(jpeg, eQUORResolutionPerMetre, 300.5, 72));
  };
  // Four components get no JFIF segment, and the last byte of APP14 is 2 where three components
  // have 1.
  EXPECT_THAT(SegmentsAfter(4, setResolution),
              ElementsAre(Pair(13, resolution), Pair(14, "Vantu\0\x64\xC0\0\0\0\2"s)));
}

TEST(JpegEncoder, RefusesMetadataThatIsTooLargeOrTooLate) {
  // A segment holds 65533 bytes after its length. The profile header takes 14, leaving 65519 for
  // each chunk, and the chunk number is one byte, so 255 chunks are the limit and this is one byte
  // more.
  const ByteVector data(255 * 65519 + 1, 'x');
  const auto segments = SegmentsAfter(1, [&](Encoder* jpeg) {
    // The limits are 65533 less what precedes the data: 29 bytes for XMP and 6 for EXIF. IPTC
    // loses 26, which leaves 65507, but an odd length needs a padding byte, so 65506 is the most.
    for (const auto& [set, most] : {std::pair(&QUOREncoderSetXMPData, 65504),
                                    {QUOREncoderSetEXIF_1_Data, 65527},
                                    {QUOREncoderSetIPTCData, 65506}}) {
      EXPECT_EQ(set(jpeg, data.data(), most + 1), eQUORErrorInvalidValue);
      Check(set(jpeg, data.data(), most));
    }
    EXPECT_EQ(QUOREncoderSetICCProfile(jpeg, data.data(), data.size()), eQUORErrorInvalidValue);
    Check(QUOREncoderSetICCProfile(jpeg, data.data(), 65520));
  });
  // XMP, EXIF and IPTC give one segment each, the profile gives two and APP14 is the sixth. The
  // refused values left nothing behind.
  ASSERT_EQ(segments.size(), 6);
  EXPECT_TRUE(segments[3].second == "ICC_PROFILE\0\1\2"s + std::string(65519, 'x'));
  EXPECT_EQ(segments[4].second, "ICC_PROFILE\0\2\2x"s);

  const Image image = NoiseImage({8, 8}, 1);
  JpegEncoding jpeg(kBandTasks);
  jpeg.Describe(image, eQUORColorSpaceGrey);
  Check(QUOREncoderWriteHeader(jpeg));
  // Metadata is still accepted after the header call, and E1 duly appears before the frame header
  // in the list below. The first row closes that chance, but the refused setter does not spoil the
  // file.
  Check(QUOREncoderSetXMPData(jpeg, data.data(), 1));
  Check(EncodeRows(jpeg, image, 0, 1));
  EXPECT_EQ(QUOREncoderSetXMPData(jpeg, data.data(), 1), eQUORErrorWriteFailed);
  Check(EncodeRows(jpeg, image, 1, 7));
  EXPECT_EQ(Markers(jpeg.Close()), "D8 DB DD E1 EE C0 C4 DA D0 D9 ");
}

TEST(JpegEncoder, RefusesBadOptionsAndDescriptions) {
  // The same level is accepted with method 2, so it is the pairing with the default method that is
  // refused.
  EXPECT_EQ(CodeOf([] { JpegEncoding({.level = 401}); }), eQUORErrorNotSupported);
  EXPECT_EQ(CodeOf([] { JpegEncoding({.packing = 2}); }), eQUORErrorInvalidArgument);
  EXPECT_EQ(CodeOf([] { JpegEncoding({.post4Net = 101}); }), eQUORErrorInvalidArgument);

  Image image = NoiseImage({8, 8}, 3);
  JpegEncoding jpeg;
  EXPECT_EQ(CodeOf([&] { jpeg.Write(image); }), eQUORErrorInvalidArgument);
  EXPECT_EQ(QUOREncoderSetImageSize(jpeg, {65536, 1}), eQUORErrorInvalidArgument);
  EXPECT_EQ(QUOREncoderSetCommonColorBitDepth(jpeg, 16), eQUORErrorInvalidArgument);
  EXPECT_EQ(QUOREncoderSetColorSpace(jpeg, eQUORColorSpaceLab), eQUORErrorInvalidArgument);
  // Three samples per pixel have the positions 0 to 2, so 3 would point outside the pixel.
  image.order[2] = 3;
  EXPECT_EQ(CodeOf([&] { EncodeJpeg(image); }), eQUORErrorInvalidArgument);
}

TEST(JpegEncoder, TakesTheLongestSides) {
  for (const QUORDimension size : {QUORDimension{65535, 1}, {1, 65535}, {65500, 1}}) {
    const Image image = Image::Blank(size, 3);
    const ByteVector file = EncodeJpeg(image, {.level = 0, .method = 3});
    EXPECT_TRUE(Markers(file).ends_with("D9 "));
    // libjpeg-turbo stops a little short of the format's limit, as the header says.
    if (std::max(size.width, size.height) > 65500) {
      EXPECT_ANY_THROW(ReadWithLibjpeg(file));
    } else {
      EXPECT_EQ(ReadWithLibjpeg(file).size.width, size.width);
    }
  }
}

TEST(JpegEncoder, FailsCleanlyWhenAWriteOrAnAllocationDoes) {
  const Image image = NoiseImage({200, 120}, 3);
  const Image small = NoiseImage({20, 20}, 3);
  for (const JpegSettings& settings : {JpegSettings{.level = 12},
                                       {.level = 12, .method = 3},
                                       {.level = 403, .method = 2, .mode = 5}}) {
    // Write n is made to fail, with n rising from 0, so each write of the encoding fails in one
    // round. The loop ends when the encoding needs no more than n writes. The stream's own code
    // has to come back, not a general one.
    for (size_t n = 0;; ++n) {
      MemoryStream file;
      file.writes.failAt = n;
      const QUORError code = CodeOf([&] { EncodeJpeg(image, settings, &file); });
      ASSERT_EQ(code, file.writes.HasFailed() ? MemoryStream::kFailure : eQUORErrorNone);
      if (code == eQUORErrorNone) break;
    }
    for (size_t n = 0;; ++n) {
      const AllocationWatch watch(n);
      const QUORError code = CodeOf([&] { EncodeJpeg(small, settings); });
      // Checks both directions: a failed allocation must not be swallowed, and no error may appear
      // without one.
      ASSERT_EQ(code != eQUORErrorNone, watch.HasFailed());
      if (code == eQUORErrorNone) break;
    }
  }
}

TEST(JpegEncoder, BandTasksHoldLittleMemory) {
  // Noise hardly compresses at the finest quality, so the coded data is large as well. The limit
  // is 4096 * 800 = 3276800 bytes, which a full copy of the pixels would already reach.
  const Image noise = NoiseImage({4096, 800}, 1);
  const AllocationWatch watch;
  EncodeJpeg(noise, {.level = eQUORJpegQualityFinest, .method = eQUORJpegMethodBandTasks});
  EXPECT_LT(watch.PeakBytes(), noise.bytes.size());
}

}  // namespace
}  // namespace QUOR::Test
