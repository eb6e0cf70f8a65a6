/*
 * Encodes generated images as JPEG XR, reads the result back and compares pixels, structure and
 * error codes. A fixture owns one options object for the length of a test, and its Encode helper
 * makes a new encoder from it for each image. A setting therefore stays in force for later encodes
 * until it is changed, and the order of the setter calls inside a test matters. Further tests
 * check heap growth, the step from quality to quantizers, and failures injected into the output
 * stream.
 */
#include <gtest/gtest.h>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's runtime answers this, and takes over malloc's own count.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "formats/jxr/jxr_quantizers.h"
#include "support/encoding.h"
#include "support/jxr_files.h"

namespace QUOR::Test {
namespace {

// JPEG XR codes macroblocks of 16 by 16. 67 is 4 * 16 + 3 and 50 is 3 * 16 + 2, so the image
// covers its last column and row of blocks only in part.
constexpr QUORDimension kSize(67, 50);

struct JXREncoder : testing::Test {
  // A failure leaves here in a form that CodeOf turns into an error code. A caller passes its own
  // stream to prepare it beforehand, for instance to make one of its calls fail.
  ByteVector Encode(const Image& image, QUORColorSpace colorSpace = eQUORColorSpaceRGB,
                    MemoryStream* file = nullptr) {
    Encoding jxr(QUORLibCreateEncoderForJXR, options, file);
    jxr.Describe(image, colorSpace);
    jxr.Write(image);
    return jxr.Close();
  }

  Handle<JXREncodeOptions> owner =
      Make(QUORLibCreateJXREncodeOptions, QUORLibDestroyJXREncodeOptions);
  // Borrowed from owner, which has to be declared first because members are initialised in the
  // order of declaration.
  JXREncodeOptions* options = owner.get();
};

TEST_F(JXREncoder, IsLosslessInEveryPixelFormatAndLeavesThePixelsAlone) {
  const struct {
    QUORColorSpace colorSpace;
    std::vector<uint32_t> order;
  } cases[] = {{eQUORColorSpaceGrey, {0}},         {eQUORColorSpaceRGB, {0, 1, 2}},
               {eQUORColorSpaceRGB, {2, 1, 0}},    {eQUORColorSpaceRGB, {0, 1, 2, 3}},
               {eQUORColorSpaceRGB, {2, 1, 0, 3}}, {eQUORColorSpaceCMYK, {0, 1, 2, 3}}};
  Check(QUORJXREncodeOptionsSetImageQuality(options, 1));  // Without effect.
  for (const auto& test : cases) {
    for (const uint32_t depth : {8, 16}) {
      // The loop variable refers into the array, so the pointer difference is the index of the
      // case.
      SCOPED_TRACE(testing::Message() << &test - cases << " " << depth);
      const Image image = NoiseImage(kSize, test.order.size(), depth).Rearranged(test.order, 0, 3);
      // Copied before encoding, so that a change made in place to the caller's pixels would show.
      const ByteVector before = image.bytes;
      JXRContents read = ReadJXR(Encode(image, test.colorSpace));
      EXPECT_EQ(image.bytes, before);
      EXPECT_EQ(read.isCmyk, test.colorSpace == eQUORColorSpaceCMYK);
      // CMYK samples come back complemented. Flipping each byte also undoes this at 16 bits:
      // 0xEDCB becomes 0x1234, which is 65535 - 0xEDCB.
      for (uint8_t& byte : read.image.bytes) byte ^= read.isCmyk ? 0xFF : 0;
      EXPECT_EQ(MaxDifference(read.image, image), 0);
    }
  }
}

TEST_F(JXREncoder, HonoursTheOptionsOfStructure) {
  const Image image = NoiseImage(kSize, 4);
  EXPECT_EQ(ReadJXR(Encode(image)).tiles, QUORDimension(1, 1));
  // The setter's arguments run opposite to a dimension: 2, 3 is read back as 3 tiles across and 2
  // down.
  Check(QUORJXREncodeOptionsSetTilingSlices(options, 2, 3));
  // With 1 the alpha comes back exactly, which the comparison in the loop needs; the 40 set
  // further down makes it lossy.
  Check(QUORJXREncodeOptionsSetAlphaChannelQuality(options, 1));
  for (const int32_t overlap : {-1, 1, 2}) {
    // Bit 0 selects the ordering and bit 1 the alpha format, so 2 means planar alpha with ordering
    // 0.
    for (const uint32_t bits : {0, 1, 2, 3}) {
      Check(QUORJXREncodeOptionsSetOverlapLevel(options, overlap));
      Check(QUORJXREncodeOptionsSetBitStreamOrdering(options, bits & 1));
      Check(QUORJXREncodeOptionsSetAlphaChannelFormat(options, bits >> 1));
      const JXRContents read = ReadJXR(Encode(image));
      // An overlap of -1 is accepted and reads back as 0 here.
      EXPECT_EQ(read.overlapLevel, std::max(overlap, 0));
      EXPECT_EQ(read.inFrequencyOrder, bits & 1);
      EXPECT_EQ(read.hasPlanarAlpha, bits >> 1);
      EXPECT_EQ(read.tiles, QUORDimension(3, 2));
      EXPECT_EQ(MaxDifference(read.image, image), 0);
    }
  }
  // Counts this large are not refused by the setter; the image falls back to a single tile.
  Check(QUORJXREncodeOptionsSetTilingSlices(options, UINT32_MAX, 5000));
  EXPECT_EQ(ReadJXR(Encode(image)).tiles, QUORDimension(1, 1));

  // The loop's last settings still hold, so this encodes planar alpha. Only the alpha may lose
  // anything; the colours must stay exact.
  Check(QUORJXREncodeOptionsSetAlphaChannelQuality(options, 40));
  Image coarse = ReadJXR(Encode(image)).image;
  EXPECT_GT(MaxDifference(coarse, image), 0);
  Image colors = image;
  // The bytes stay as they are. Lowering the count keeps the alpha, which has just been shown to
  // differ, out of a comparison that expects zero.
  coarse.componentCount = colors.componentCount = 3;
  EXPECT_EQ(MaxDifference(coarse, colors), 0);
}

TEST_F(JXREncoder, LosesMoreAtLowerQuality) {
  Check(QUORJXREncodeOptionsSetCompressionType(options, eQUORJXRCompressionLossy));
  for (const uint32_t depth : {8, 16}) {
    const Image image = SmoothImage(kSize, 3, depth);
    for (const uint32_t subsampling : {0, 1, 2}) {
      Check(QUORJXREncodeOptionsSetChromaSubSampling(options, subsampling));
      // Starts over for each depth and subsampling, since sizes are comparable only while quality
      // alone changes. The maximum lets the first file pass.
      size_t lastSize = SIZE_MAX;
      for (const uint8_t quality : {254, 160, 60, 1}) {
        Check(QUORJXREncodeOptionsSetImageQuality(options, quality));
        const ByteVector file = Encode(image);
        const JXRContents read = ReadJXR(file);
        // The format's own codes keep 0 for luma alone, so 4:2:0, which is option 0, is stored as
        // 1.
        EXPECT_EQ(read.internalColorFormat, subsampling + 1);
        // The exchange hands back the previous size while storing this one, so each file must be
        // strictly smaller than the one before.
        EXPECT_LT(file.size(), std::exchange(lastSize, file.size()));
        EXPECT_GT(Psnr(read.image, image), quality > 100 ? 30 : 10);
      }
    }
  }
}

TEST_F(JXREncoder, SubsampledColorsWithInterleavedAlphaCanBeRead) {
  for (const uint32_t depth : {8, 16}) {
    const Image image = SmoothImage(kSize, 4, depth);
    for (const uint32_t subsampling : {eQUORJXRSubsampling420, eQUORJXRSubsampling422}) {
      Check(QUORJXREncodeOptionsSetChromaSubSampling(options, subsampling));
      // The compression type keeps its default, yet dropped chroma samples cannot be restored,
      // hence a floor in decibels and not equality.
      EXPECT_GT(Psnr(ReadJXR(Encode(image)).image, image), 38);
    }
  }
}

// jxrlib allocates past the host's allocator, so what the process holds is counted.
int64_t HeapBytesInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
  // Signed, so that the caller's difference may fall below zero when memory has been released.
  return static_cast<int64_t>(mallinfo2().uordblks);
#endif
}

// jxrlib would keep 42 KB of each of these images, which the adapter releases.
TEST_F(JXREncoder, AHostThatEncodesAlphaInALoopDoesNotGrow) {
  const Image image = NoiseImage({37, 21}, 4);
  for (const uint32_t format : {eQUORJXRAlphaInterleaved, eQUORJXRAlphaPlanar}) {
    Check(QUORJXREncodeOptionsSetAlphaChannelFormat(options, format));
    // The first encode comes before the baseline, so that memory allocated once and kept is not
    // taken for growth.
    Encode(image);
    const int64_t before = HeapBytesInUse();
    for (int i = 0; i < 20; ++i) Encode(image);
    // Twenty images that each kept 42 KB would add about 840 KB. The limit lies below even one of
    // them.
    EXPECT_LT(HeapBytesInUse() - before, 20'000) << format;
  }
}

TEST(JXRQuantizers, FollowTheThreeStretchesOfTheScale) {
  using Impl::JXRQuantizers;
  using Impl::QuantizersFor;
  // The scale changes form between 250 and 249: at 250 only the first value is nonzero, at 249 all
  // six are.
  EXPECT_EQ(QuantizersFor(250, 8, false), JXRQuantizers({6, 0, 0, 0, 0, 0}));
  EXPECT_EQ(QuantizersFor(249, 8, false), JXRQuantizers({7, 17, 21, 8, 17, 21}));
  EXPECT_EQ(QuantizersFor(249, 8, true), JXRQuantizers({2, 2, 3, 2, 2, 2}));
  EXPECT_EQ(QuantizersFor(251, 16, false), JXRQuantizers({5, 8, 9, 4, 7, 8}));
  EXPECT_EQ(QuantizersFor(245, 8, false), JXRQuantizers({8, 19, 24, 9, 19, 24}));
  EXPECT_EQ(QuantizersFor(1, 8, true), JXRQuantizers({115, 130, 138, 124, 149, 158}));
  EXPECT_EQ(QuantizersFor(1, 16, false), JXRQuantizers({246, 255, 255, 253, 255, 255}));
}

TEST_F(JXREncoder, RefusesWithoutPrinting) {
  // These values are refused by the setter itself. A subsampling of 3, further down, passes its
  // setter and is refused only when an image is encoded.
  for (const QUORError code : {QUORJXREncodeOptionsSetCompressionType(options, 2),
                               QUORJXREncodeOptionsSetImageQuality(options, 0),
                               QUORJXREncodeOptionsSetOverlapLevel(options, 3),
                               QUORJXREncodeOptionsSetBitStreamOrdering(options, 2),
                               QUORJXREncodeOptionsSetAlphaChannelFormat(options, 2),
                               QUORJXREncodeOptionsSetTilingSlices(options, 1, 0)}) {
    EXPECT_EQ(code, eQUORErrorInvalidArgument);
  }
  const Image rgb = NoiseImage({16, 16}, 3);
  EXPECT_EQ(CodeOf([&] { Encode(rgb, eQUORColorSpaceLab); }), eQUORErrorUnsupportedColorSpace);
  EXPECT_EQ(CodeOf([&] { Encode(rgb, eQUORColorSpaceCMYK); }), eQUORErrorUnsupportedFormat);
  EXPECT_EQ(CodeOf([&] { Encode(rgb.Rearranged({1, 0, 2})); }), eQUORErrorUnsupportedFormat);
  EXPECT_EQ(CodeOf([&] { Encode(rgb.Rearranged({0, 1, 2}, 4)); }), eQUORErrorFailed);

  // GoogleTest reports to stdout too, so a failed expectation before the capture ends makes the
  // final check fail as well.
  testing::internal::CaptureStdout();
  Check(QUORJXREncodeOptionsSetChromaSubSampling(options, 3));
  EXPECT_EQ(CodeOf([&] { Encode(rgb); }), eQUORErrorInvalidArgument);
  Check(QUORJXREncodeOptionsSetChromaSubSampling(options, eQUORJXRSubsampling420));
  // With 4:2:0 and overlap 2, an image one macroblock wide fails. 17 columns need two macroblocks,
  // so the next sizes pass even with a height of 1.
  Check(QUORJXREncodeOptionsSetOverlapLevel(options, 2));
  EXPECT_EQ(CodeOf([&] { Encode(rgb); }), eQUORErrorFailed);
  EXPECT_EQ(CodeOf([&] { Encode(NoiseImage({17, 1}, 3)); }), eQUORErrorNone);
  EXPECT_EQ(CodeOf([&] { Encode(NoiseImage({17, 1}, 1), eQUORColorSpaceGrey); }), eQUORErrorNone);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(JXREncoder, PassesOnEveryFailureOfTheStream) {
  const Image image = NoiseImage(kSize, 4);
  Check(QUORJXREncodeOptionsSetAlphaChannelFormat(options, eQUORJXRAlphaPlanar));
  Check(QUORJXREncodeOptionsSetBitStreamOrdering(options, eQUORJXROrderingFrequency));
  for (const auto calls : {&MemoryStream::writes, &MemoryStream::seeks}) {
    // Fails call n of one kind in a fresh stream per round. The loop ends once an encode finishes
    // without reaching call n, by which time each earlier call has failed once.
    for (size_t n = 0;; ++n) {
      MemoryStream file;
      (file.*calls).failAt = n;
      const QUORError code = CodeOf([&] { Encode(image, eQUORColorSpaceRGB, &file); });
      if (!(file.*calls).HasFailed()) break;
      ASSERT_EQ(code, MemoryStream::kFailure) << n;
    }
  }
}

}  // namespace
}  // namespace QUOR::Test
