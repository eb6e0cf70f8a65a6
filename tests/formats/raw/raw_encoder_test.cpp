/*
 * Tests the raw encoder, which writes bare pixel rows, optionally resampled and then blurred. The
 * fixture's tests drive one encoder step by step, since they are about its state between calls;
 * the others use EncodeRaw, which goes from image and settings to bytes in one call. Expected
 * bytes are the image's own, worked out by hand, or the output of another setting that must agree.
 * The last tests look at side effects: threads left running and allocations that fail.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <filesystem>

#include "platform/processor.h"
#include "support/raw_encoding.h"
#include "support/test_allocator.h"

namespace QUOR::Test {
namespace {

using testing::ElementsAre;

class RawEncoder : public testing::Test {
 protected:
  Encoding raw_{QUORLibCreateEncoderForRAW,
                Make(QUORLibCreateRawEncodeOptions, QUORLibDestroyRawEncodeOptions).get()};
};

TEST_F(RawEncoder, WritesTheHostsRowsAsTheyAreOnEveryCall) {
  // Each pixel has four 16-bit places for three components and each row 3 bytes of padding, so a
  // row takes 5 * 8 + 3 = 43 bytes.
  const Image image = NoiseImage({5, 3}, 3, 16).Rearranged({2, 1, 0}, 4, 3);
  raw_.Describe(image);
  raw_.Write(image);
  EXPECT_EQ(raw_.File(), image.bytes);
  raw_.Write(image);
  // A second Write appends to the file instead of replacing what is there.
  EXPECT_EQ(raw_.File().size(), 2 * image.bytes.size());
  // The blur's copy leaves the last row's padding, which the host need not have.
  ByteVector copied = image.bytes;
  std::fill(copied.end() - 3, copied.end(), 0);
  // A sigma of 0 changes no pixel but still takes the way through the blur's copy.
  EXPECT_EQ(EncodeRaw(image, {.blur = eQUORBlurGaussian, .sigma = 0}), copied);
  // Without a blur sigma is not looked at, so even NAN passes.
  EXPECT_EQ(EncodeRaw(image, {.blur = eQUORBlurNone, .sigma = NAN}), image.bytes);
}

TEST_F(RawEncoder, DerivesStridesLeftAtZero) {
  Image image = NoiseImage({5, 3}, 2, 16);
  // Both must be derived: two components of 16 bits make 32 bits a pixel, and five pixels 20 bytes
  // a row.
  image.bitsPerPixel = 0;
  image.rowBytes = 0;
  raw_.Describe(image);
  raw_.Write(image);
  EXPECT_EQ(raw_.File(), image.bytes);
}

TEST_F(RawEncoder, RefusesBadSettingsAndKeepsTheGoodOnes) {
  const Image image = NoiseImage({2, 2}, 3);
  // Nothing has been described yet, so there is no layout to write by.
  EXPECT_EQ(CodeOf([&] { raw_.Write(image); }), eQUORErrorFailed);
  raw_.Describe(image);

  const uint32_t order[] = {0, 1, 2, 3, 4};
  EXPECT_EQ(QUOREncoderSetCommonColorBitDepth(raw_, 12), eQUORErrorInvalidArgument);
  // The strides are right for five components in a 2 by 2 image (40 bits, 10 and 20 bytes), so the
  // count itself is what gets refused. In the next call only the part index 1 can be the reason.
  EXPECT_EQ(QUOREncoderSetPixelPartInfo(raw_, 0, 5, order, 40, 10, 20), eQUORErrorInvalidArgument);
  EXPECT_EQ(QUOREncoderSetPixelPartInfo(raw_, 1, 1, order, 8, 2, 4), eQUORErrorInvalidArgument);
  EXPECT_EQ(QUOREncoderSetColorSpace(raw_, eQUORColorSpaceRGB), eQUORErrorNotImplemented);
  EXPECT_EQ(QUOREncoderWriteHeader(raw_), eQUORErrorNotSupported);
  // None of the refused calls may have replaced part of the description, or these bytes would
  // differ.
  raw_.Write(image);
  EXPECT_EQ(raw_.File(), image.bytes);
}

TEST(RawEncoding, ReportsWhatItCannotWrite) {
  const Image image = NoiseImage({8, 8}, 3);
  // Resampling to the size the image already has fails, as does a size with one side 0. UINT32_MAX
  // squared just fits into 64 bits, but not times 3 bytes a pixel, so the size computation must
  // notice the overflow.
  const std::pair<RawSettings, QUORError> kCases[] = {
      {{eQUORResamplingBicubic, {8, 8}}, eQUORErrorFailed},
      {{eQUORResamplingBicubic, {0, 4}}, eQUORErrorFailed},
      {{eQUORResamplingPreserveDetails, {16, 0}}, eQUORErrorFailed},
      {{10, {4, 4}}, eQUORErrorNotSupported},
      {{eQUORResamplingCubic, {UINT32_MAX, UINT32_MAX}}, eQUORErrorInsufficientMemory},
      {{.blur = 7, .sigma = INFINITY}, eQUORErrorInvalidArgument}};
  for (const auto& test : kCases) {
    EXPECT_EQ(CodeOf([&] { EncodeRaw(image, test.first); }), test.second) << test.first.method;
  }

  Image outside = image;
  // Three components have places 0 to 2, so 3 would point into the next pixel.
  outside.order[1] = 3;
  EXPECT_EQ(CodeOf([&] { EncodeRaw(outside); }), eQUORErrorInvalidArgument);

  MemoryStream file;
  // The very first write fails, and the stream's own code must reach the caller unchanged.
  file.writes.failAt = 0;
  EXPECT_EQ(CodeOf([&] { EncodeRaw(image, {}, &file); }), MemoryStream::kFailure);
}

TEST(RawEncoding, WritesNoByteThatNobodySet) {
  // The fourth place of each pixel and the 5 bytes after each row belong to no component. Memory
  // left unset there would show up as bytes other than 0.
  Image image = Image::Blank({9, 9}, 3).Rearranged({2, 1, 0}, 4, 5);
  const auto zeros = [](size_t count) { return ByteVector(count, 0); };
  EXPECT_EQ(EncodeRaw(image, {.blur = eQUORBlurGaussian, .sigma = 1}), zeros(image.bytes.size()));
  for (uint32_t method = 1; method <= 9; ++method) {
    // Resampled rows have no padding but keep the unused fourth place: 14 * 12 * 4 = 672 bytes.
    EXPECT_EQ(EncodeRaw(image, {method, {14, 12}}), zeros(14 * 12 * 4)) << method;
  }

  image = Image::Blank({9, 9}, 3);
  // All components share place 1, so nothing fills places 0 and 2.
  image.order = {1, 1, 1};
  EXPECT_EQ(EncodeRaw(image, {eQUORResamplingBicubic, {4, 4}}), zeros(4 * 4 * 3));
}

TEST(RawEncoding, BlursAfterResampling) {
  Image dot = Image::Blank({9, 1}, 1);
  dot.bytes[4] = 255;
  // The values mirror around the dot and add up to 256, within one of its 255, so the blur loses
  // no brightness, although the image is a single row with no neighbours above or below.
  EXPECT_THAT(EncodeRaw(dot, {.blur = eQUORBlurGaussian, .sigma = 1}),
              ElementsAre(0, 2, 18, 60, 96, 60, 18, 2, 0));

  const Image image = NoiseImage({30, 20}, 3);
  RawSettings settings = {eQUORResamplingLanczos, {11, 13}};
  Image resampled = Image::Blank(settings.size, 3);
  resampled.bytes = EncodeRaw(image, settings);
  settings.blur = eQUORBlurGaussian;
  settings.sigma = 2;
  // Blurring in the same call must equal blurring the resampled image afterwards, so sigma counts
  // pixels of the new size, not of the source.
  EXPECT_EQ(EncodeRaw(image, settings), EncodeRaw(resampled, {.blur = settings.blur, .sigma = 2}));
}

// Method 5 only ever enlarges: what shrinks or keeps an axis is a resize of method 4.
TEST(RawEncoding, ResizesAsMethod4DoesWhatMethod5CannotEnlarge) {
  const Image image = NoiseImage({20, 20}, 3);
  // From 20 to 22 both axes grow and the result is still that of method 4; from 20 to 23 it
  // differs. The other sizes shrink or keep at least one axis.
  for (const QUORDimension size :
       {QUORDimension(22, 22), QUORDimension(16, 19), QUORDimension(10, 60), QUORDimension(60, 19),
        QUORDimension(20, 45)}) {
    EXPECT_EQ(EncodeRaw(image, {eQUORResamplingPreserveDetails, size}),
              EncodeRaw(image, {eQUORResamplingBicubicAutomatic, size}));
  }
  EXPECT_NE(EncodeRaw(image, {eQUORResamplingPreserveDetails, {23, 23}}),
            EncodeRaw(image, {eQUORResamplingBicubicAutomatic, {23, 23}}));
}

TEST(RawEncoding, KeepsTheColourOfTransparentPixelsFromBleeding) {
  Image image = Image::Blank({2, 1}, 4);
  image.bytes = {255, 0, 0, 0, 0, 0, 255, 255};  // Invisible red beside opaque blue.
  RawSettings settings = {eQUORResamplingBicubic, {1, 1}};
  // Each component is averaged on its own: 255 and 0 give 127.5, rounded to 128, so the invisible
  // red shows.
  EXPECT_THAT(EncodeRaw(image, settings), ElementsAre(128, 0, 128, 128));
  settings.transparency = eQUORTransparencyAlpha;
  // Now alpha weights the colours: red with alpha 0 drops out and blue stays at 255, while alpha
  // itself is still averaged to 128.
  EXPECT_THAT(EncodeRaw(image, settings), ElementsAre(testing::Le(2), testing::Le(2), 255, 128));
}

// Compares the number of threads before and after an encoding, as Linux lists them under /proc. It
// notices only threads that outlive the call, and a pool already running hides its later use.
bool StartsThreads(QUORResamplingMethod method, uint32_t components = 3, uint32_t depth = 8,
                   uint32_t blur = eQUORBlurNone) {
  const auto countThreads = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/task"), {});
  };
  const auto before = countThreads();
  EncodeRaw(NoiseImage({200, 200}, components, depth),
            {.method = method, .size = {150, 150}, .blur = blur, .sigma = 2});
  return countThreads() > before;
}

// In a new process, where nothing has woken the pool yet. Method 4 stands in for the images that
// the serial methods cannot take, and keeps their promise; so does a blur after them.
TEST(RawEncodingDeathTest, StartsNoThreadForTheSerialMethods) {
  // This style runs the test program anew for the child, so threads started by earlier tests are
  // not there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The order matters: the parallel method comes last because it may wake the pool, after which no
  // call would raise the count. With one processor it must start no thread either.
  const auto asPromised = [] {
    return !StartsThreads(eQUORResamplingCubic) && !StartsThreads(eQUORResamplingLanczos) &&
           !StartsThreads(eQUORResamplingCubic, 2) &&
           !StartsThreads(eQUORResamplingLanczos, 3, 16) &&
           !StartsThreads(eQUORResamplingCubic, 4, 8, eQUORBlurGaussian) &&
           !StartsThreads(eQUORResamplingLanczos, 1, 16, eQUORBlurGaussian) &&
           StartsThreads(eQUORResamplingCubicParallel) == (Impl::GetProcessorCount() > 1);
  };
  EXPECT_EXIT(_exit(asPromised() ? EXIT_SUCCESS : EXIT_FAILURE), testing::ExitedWithCode(0), "");
}

TEST(RawEncoding, SurvivesEveryFailedAllocation) {
  const Image image = NoiseImage({8, 8}, 2);
  // Turns on resampling, alpha and blur together to reach the allocations of each. Going from 8 to
  // 10 is a larger step than from 20 to 23, where method 5 no longer gives method 4's result.
  const RawSettings settings = {
      eQUORResamplingPreserveDetails, {10, 10}, eQUORTransparencyAlpha, eQUORBlurGaussian, 100};
  const ByteVector expected = EncodeRaw(image, settings);
  // Each round lets a later allocation fail. The loop ends at the first number that the encoding
  // no longer reaches, and that undisturbed run must give the expected bytes.
  for (size_t call = 0;; ++call) {
    const AllocationWatch watch(call);
    ByteVector file;
    const QUORError code = CodeOf([&] { file = EncodeRaw(image, settings); });
    if (!watch.HasFailed()) {
      EXPECT_EQ(file, expected);
      break;
    }
    // Success is not accepted here: an allocation failed, so the caller has to be told.
    ASSERT_THAT(code, testing::AnyOf(eQUORErrorInsufficientMemory, eQUORErrorFailed));
  }
}

}  // namespace
}  // namespace QUOR::Test
