#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "jpeg/syntax.h"
#include "support/decoding.h"
#include "support/files.h"
#include "support/jpeg_files.h"
#include "support/raw_encoding.h"

namespace QUOR::Test {
namespace {

using GXJPEG::Impl::kSOS;
using Libjpeg::WriteOptions;

void Tolerant(DecodeOptions* options) { QUORDecodeOptionsSetNoDecodeErrors(options, 1); }

// The code of a decode, and what it wrote if it succeeded.
std::pair<QUORError, Image> Outcome(ByteSpan file, const Configure& configure = {}) {
  Image image;
  const QUORError code = CodeOf([&] { image = Decode(file, configure); });
  return {code, std::move(image)};
}

// What the engine makes of blocks whose coefficients are all 0, and what the adapter writes in rows
// that it has nothing for.
bool IsCleared(const Image& image, QUORPoint origin, QUORDimension size) {
  const Image part = image.Cropped(origin, size);
  return std::ranges::all_of(part.bytes, [&](uint8_t b) { return b == part.bytes[0]; }) &&
         (part.bytes[0] == 0 || part.bytes[0] == 128);
}

// Counts the MCUs that are as in the whole file's decode; every other one must be cleared.
uint32_t CountWholeMcus(const Image& image, const Image& whole, QUORDimension mcu) {
  uint32_t count = 0;
  for (uint32_t y = 0; y < whole.size.height; y += mcu.height) {
    for (uint32_t x = 0; x < whole.size.width; x += mcu.width) {
      const QUORDimension size = {std::min(mcu.width, whole.size.width - x),
                                  std::min(mcu.height, whole.size.height - y)};
      if (image.Cropped({x, y}, size).bytes == whole.Cropped({x, y}, size).bytes) {
        ++count;
      } else {
        EXPECT_TRUE(IsCleared(image, {x, y}, size)) << "MCU at " << x << ", " << y;
      }
    }
  }
  return count;
}

// The first marker after the entropy-coded data of the n-th scan.
size_t EndOfScanData(ByteSpan file, size_t n) {
  size_t at = EndOfJpegSegment(file, kSOS, n);
  while (file[at] != 0xFF || file[at + 1] == 0 || GXJPEG::Impl::IsRestart(file[at + 1])) ++at;
  return at;
}

void TolerantCoefficients(DecodeOptions* options) {
  Tolerant(options);
  QUORDecodeOptionsSetPackingType(options, eQUORPackingPlanar);
  QUORDecodeOptionsSetIntValue(options, eQUORFormatJPEG, eQUORJpegDecodeCoefficients, 1);
}

// Every block is as in the whole file, or all zero.
void ExpectWholeOrClearedBlocks(ByteSpan cut, const std::vector<Image>& whole) {
  constexpr size_t kBlockBytes = 128;
  const std::vector<Image> planes = Decoding(cut, TolerantCoefficients).FillParts();
  for (size_t c = 0; c < planes.size(); ++c) {
    for (size_t at = 0; at < planes[c].bytes.size(); at += kBlockBytes) {
      const ByteSpan block = ByteSpan(planes[c].bytes).subspan(at, kBlockBytes);
      if (std::ranges::equal(block, ByteSpan(whole[c].bytes).subspan(at, kBlockBytes))) continue;
      ASSERT_TRUE(std::ranges::all_of(block, [](uint8_t b) { return b == 0; }))
          << "component " << c << ", block " << at / kBlockBytes;
    }
  }
}

struct Kind {
  const char* name;
  QUORDimension size;
  WriteOptions options;
};

// Serial, with restarts and without, parallel, buffered, and images of one MCU row.
const Kind kSequentialKinds[] = {
    {"interleaved", {64, 32}, {}},
    {"restarts", {64, 32}, {.restartInterval = 3}},
    {"restart rows", {64, 32}, {.restartRows = 1}},
    {"scans apart", {64, 32}, {.scans = {{{0}}, {{1}}, {{2}}}}},
    {"scans partly apart", {64, 32}, {.restartInterval = 2, .scans = {{{0, 2}}, {{1}}}}},
    {"one row", {83, 16}, {}},
    {"one row of restart rows", {83, 16}, {.restartInterval = 2}},
    {"one row with restarts", {83, 16}, {.restartInterval = 4}},
};

// Each cut either fails, or decodes as the whole file does because it lacks nothing but the end
// marker. With the option it succeeds, and shows every MCU that its data holds and no other.
TEST(CutJpeg, SequentialFileFailsUnlessItLacksOnlyItsEnd) {
  for (const Kind& kind : kSequentialKinds) {
    SCOPED_TRACE(kind.name);
    WriteOptions options = kind.options;
    options.sampling = kSampling420;
    const ByteVector file = MakeJpeg(SmoothImage(kind.size, 3), options);
    const Image whole = Decode(file);
    const std::vector<Image> wholeCoefficients = Decoding(file, TolerantCoefficients).FillParts();
    uint32_t shown = 0;
    for (size_t length = EndOfJpegSegment(file, kSOS); length < file.size(); ++length) {
      SCOPED_TRACE(length);
      const ByteSpan cut = ByteSpan(file).first(length);
      const auto [code, image] = Outcome(cut);
      if (code == eQUORErrorNone) {
        EXPECT_EQ(image.bytes, whole.bytes);
      } else {
        EXPECT_TRUE(code == eQUORErrorEndOfData || code == eQUORErrorInvalidValue) << code;
      }
      const auto [tolerantCode, tolerated] = Outcome(cut, Tolerant);
      ASSERT_EQ(tolerantCode, eQUORErrorNone);
      ExpectWholeOrClearedBlocks(cut, wholeCoefficients);
      const uint32_t count = CountWholeMcus(tolerated, whole, {16, 16});
      EXPECT_GE(count, shown);
      shown = count;
    }
    EXPECT_EQ(shown,
              Impl::CeilDivide(kind.size.width, 16U) * Impl::CeilDivide(kind.size.height, 16U));
  }
}

Configure AtScale(uint8_t scale, QUORDimension target = {}, bool tolerant = false) {
  return [=](DecodeOptions* options) {
    QUORDecodeOptionsSetDirectDecode(options, scale);
    QUORDecodeOptionsSetImageResampling(options, eQUORResamplingBicubic, target);
    QUORDecodeOptionsSetNoDecodeErrors(options, tolerant);
  };
}

// The case of one MCU row, which every cut falls in, at every scale and to a target.
TEST(CutJpeg, ImageOfOneMcuRowFailsAtEveryScale) {
  const Image photograph = Photograph().Cropped({0, 700}, {4003, 16});
  for (const WriteOptions& options : {WriteOptions{.sampling = kSampling420},
                                      {.sampling = kSampling420, .restartInterval = 4},
                                      {.sampling = kSampling420, .restartRows = 1}}) {
    const ByteVector file = MakeJpeg(photograph, options);
    const Image whole = Decode(file);
    const size_t data = EndOfJpegSegment(file, kSOS);
    for (const uint32_t percent : {5, 50, 90}) {
      SCOPED_TRACE(percent);
      const ByteSpan cut = ByteSpan(file).first(data + (file.size() - data) * percent / 100);
      for (const uint8_t scale :
           {eQUORDirectDecodeOff, eQUORDirectDecodeThreeQuarters, eQUORDirectDecodeHalf,
            eQUORDirectDecodeQuarter, eQUORDirectDecodeEighth}) {
        for (const QUORDimension target : {QUORDimension{}, QUORDimension(300, 3)}) {
          EXPECT_EQ(CodeOf([&] { Decode(cut, AtScale(scale, target)); }), eQUORErrorEndOfData);
          EXPECT_EQ(CodeOf([&] { Decode(cut, AtScale(scale, target, true)); }), eQUORErrorNone);
        }
      }
      const uint32_t shown = CountWholeMcus(Decode(cut, Tolerant), whole, {16, 16});
      EXPECT_NEAR(shown, 251 * percent / 100, 251 / 10);
    }
  }
}

// The rows past the data of a file that claims far more are cleared, not decoded and resampled; the
// whole takes a fraction of a second.
TEST(CutJpeg, RowsThatAFileOnlyClaimsAreClearedAtOnce) {
  ByteVector file = MakeJpeg(SmoothImage({64, 64}, 3), {.sampling = kSampling420});
  const size_t frame = FindJpegMarker(file, GXJPEG::Impl::kSOF0);
  for (const size_t side : {5, 7}) {
    file[frame + side] = 60000 >> 8;
    file[frame + side + 1] = 60000 & 0xFF;
  }
  EXPECT_EQ(CodeOf([&] { Decode(file, AtScale(0, {100, 100})); }), eQUORErrorEndOfData);
  const Image image = Decode(file, AtScale(0, {100, 100}, true));
  EXPECT_TRUE(std::all_of(image.bytes.begin() + image.rowBytes, image.bytes.end(),
                          [](uint8_t b) { return b == 0; }));
}

// A strong reduction of long rows sums the rows as they come, and takes those after the end of the
// data as one run of cleared rows. The first target row spans the end of the data, and is that of
// the whole decode resized; the rest is cleared.
TEST(CutJpeg, RowsAfterTheDataAddUpAsClearedRowsDo) {
  const ByteVector whole = MakeJpeg(SmoothImage({4000, 1000}, 3));
  const ByteVector cut(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(whole.size() / 2));
  const QUORDimension target = {10, 3};
  const ByteVector expected =
      EncodeRaw(Decode(cut, AtScale(0, {}, true)), {eQUORResamplingBicubic, target});
  const Image image = Decode(cut, AtScale(0, target, true));
  const size_t made = image.rowBytes;
  EXPECT_TRUE(std::equal(image.bytes.begin(), image.bytes.begin() + made, expected.begin()));
  EXPECT_TRUE(
      std::all_of(image.bytes.begin() + made, image.bytes.end(), [](uint8_t b) { return b == 0; }));
}

// A cut in a later scan leaves out only some refinement, so it is shown as libjpeg-turbo shows it;
// a cut in the first leaves rows nothing of their own.
TEST(CutJpeg, ProgressiveFileShowsTheScansBeforeTheCut) {
  for (const uint32_t interval : {0, 2}) {
    SCOPED_TRACE(interval);
    const ByteVector file =
        MakeJpeg(SmoothImage({64, 32}, 3),
                 {.sampling = kSampling420, .restartInterval = interval, .progressive = true});
    const size_t firstEnd = EndOfScanData(file, 0);
    double worst = 100;
    for (size_t length = EndOfJpegSegment(file, kSOS); length < file.size(); ++length) {
      SCOPED_TRACE(length);
      const ByteSpan cut = ByteSpan(file).first(length);
      const auto [code, image] = Outcome(cut);
      if (length < firstEnd) {
        EXPECT_EQ(code, eQUORErrorEndOfData);
      } else {
        ASSERT_EQ(code, eQUORErrorNone);
        // The judge refuses a cut in a segment between scans.
        try {
          worst = std::min(worst, Psnr(image, JudgeJpeg(cut, {.allowWarnings = true})));
        } catch (const std::runtime_error&) {
        }
      }
      EXPECT_EQ(Outcome(cut, Tolerant).first, eQUORErrorNone);
    }
    EXPECT_GE(worst, 27);
  }
}

TEST(CutJpeg, ProgressiveFileCutInALaterScanIsAsLibjpegShowsIt) {
  const Image photograph = Photograph().Cropped({600, 500}, {480, 320});
  for (const uint32_t interval : {0, 5}) {
    SCOPED_TRACE(interval);
    const ByteVector file = MakeJpeg(
        photograph, {.sampling = kSampling420, .restartInterval = interval, .progressive = true});
    const Image whole = JudgeJpeg(file);
    for (const size_t scan : {2, 4, 7}) {
      const size_t data = EndOfJpegSegment(file, kSOS, scan);
      const ByteSpan cut = ByteSpan(file).first((data + EndOfScanData(file, scan)) / 2);
      const auto [code, image] = Outcome(cut);
      ASSERT_EQ(code, eQUORErrorNone);
      const double judged = Psnr(JudgeJpeg(cut, {.allowWarnings = true}), whole);
      EXPECT_GE(Psnr(image, whole), judged - 1) << scan;
      EXPECT_EQ(Decode(cut, Tolerant).bytes, image.bytes);
    }
  }
}

}  // namespace
}  // namespace QUOR::Test
