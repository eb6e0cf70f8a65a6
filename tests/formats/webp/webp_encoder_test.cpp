/*
 * Checks what the WebP encoder writes and what it refuses. Stills must equal, byte for byte, the
 * files that MakeWebP builds from the same pixels. Animations are decoded again with ReadWebP and
 * taken apart with libwebp's demuxer, since their frames are only required to be close. Encode
 * runs the whole course for one image: describe, write, finish, close.
 */
#include <gtest/gtest.h>
#include <webp/demux.h>

#include "support/encoding.h"
#include "support/webp_files.h"

namespace QUOR::Test {
namespace {

// The setters check their arguments, so an unknown type or a quality above 100 already fails here,
// before there is an encoder.
Handle<WebPEncodeOptions> Options(uint32_t type, uint8_t quality = 75) {
  auto options = Make(QUORLibCreateWebPEncodeOptions, QUORLibDestroyWebPEncodeOptions);
  Check(QUORWebPEncodeOptionsSetCompressionType(options.get(), type));
  Check(QUORWebPEncodeOptionsSetImageQuality(options.get(), quality));
  return options;
}

ByteVector Encode(const Image& image, const Handle<WebPEncodeOptions>& options) {
  Encoding webp(QUORLibCreateEncoderForWEBP, options.get());
  webp.Describe(image, eQUORColorSpaceRGB);
  webp.Write(image);
  Check(QUOREncoderFinishEncoding(webp));
  return webp.Close();
}

TEST(WebPEncoder, WritesWhatLibwebpWritesFromPaddedRows) {
  for (const uint32_t components : {3, 4}) {
    const Image image = SmoothImage({37, 21}, components);
    // Adds five bytes to the end of each row, which must leave no trace in the file.
    const Image padded = image.Rearranged(image.order, 0, 5);
    // Options on which nothing was set must give the same file as the lossy reference.
    EXPECT_EQ(Encode(padded, Make(QUORLibCreateWebPEncodeOptions, QUORLibDestroyWebPEncodeOptions)),
              MakeWebP(image, false));
    EXPECT_EQ(Encode(padded, Options(eQUORWebPCompressionLossless)), MakeWebP(image, true));
    EXPECT_LT(Encode(image, Options(eQUORWebPCompressionLossy, 10)).size(),
              Encode(image, Options(eQUORWebPCompressionLossy, 100)).size());
  }
}

TEST(WebPEncoder, AddsTheChunksThatAreSetLast) {
  const Image image = NoiseImage({5, 4}, 4);
  const uint8_t bytes[] = {1, 2, 3};
  // The options are a temporary that is gone after this statement, so the encoder may not rely on
  // them later.
  Encoding webp(QUORLibCreateEncoderForWEBP, Options(eQUORWebPCompressionLossless).get());
  webp.Describe(image);
  Check(QUOREncoderSetICCProfile(webp, bytes, 1));
  Check(QUOREncoderSetXMPData(webp, bytes, 3));
  // Replaces the three bytes set before, so the file must hold {1, 2} and no second XMP chunk.
  Check(QUOREncoderSetXMPData(webp, bytes, 2));
  Check(QUOREncoderSetEXIF_1_Data(webp, bytes, 3));
  Check(QUOREncoderSetMetaDataBlob(webp, eQUORFormatWEBP, eQUORWebPBlobPrivateChunk, bytes + 2, 1));
  webp.Write(image);
  // The file of a still is complete once its pixels are written; no call to finish comes before
  // this.
  EXPECT_EQ(
      webp.File(),
      MakeWebP(image, true, {{"ICCP", {1}}, {"XMP ", {1, 2}}, {"EXIF", {1, 2, 3}}, {"LCVX", {3}}}));
}

TEST(WebPEncoder, WritesAnimationsFromEveryLayout) {
  const Image scene = SmoothImage({60, 24}, 3);
  const int durations[] = {100, 40, 200};
  struct Layout {
    uint32_t components, samples, padding;
  };
  // In turn: packed rows, padded rows, a fourth sample that is not declared, and a fourth sample
  // declared as alpha.
  for (const Layout layout : {Layout{3, 3, 0}, {3, 3, 7}, {3, 4, 0}, {4, 4, 3}}) {
    std::vector<Image> frames;
    Encoding webp(QUORLibCreateEncoderForWEBP, Options(eQUORWebPCompressionAnimated, 0).get());
    Check(
        QUOREncoderSetMetaDataIntegerValue(webp, eQUORFormatWEBP, eQUORWebPEncodeKeyLoopCount, 9));
    for (uint32_t i = 0; i < 3; ++i) {
      // The window moves 12 pixels a frame and ends at 24 + 31 = 55, within the 60 of the scene.
      Image frame = scene.Cropped({12 * i, 0}, {31, 24})
                        .Rearranged({2, 1, 0}, layout.samples, layout.padding);
      // Kept before the alpha is declared, so the reference has three components in every layout.
      frames.push_back(frame);
      // The old count, 3, joins the order as the index of the fourth sample, and the count becomes
      // 4.
      if (layout.components == 4)
        frame.order.push_back(frame.componentCount++);  // Filler as alpha.
      webp.Describe(frame);
      webp.Write(frame);
      // The duration is set after the pixels and must apply to the frame just written. The three
      // values differ, so a shift by one frame would show.
      Check(QUOREncoderSetMetaDataIntegerValue(webp, eQUORFormatWEBP, eQUORWebPEncodeKeyDuration,
                                               durations[i]));
    }
    // Unlike a still, an animation puts out nothing until it is finished.
    EXPECT_TRUE(webp.File().empty());
    Check(QUOREncoderFinishEncoding(webp));
    EXPECT_EQ(QUOREncoderFinishEncoding(webp), eQUORErrorInvalidArgument);

    std::vector<Image> decoded = ReadWebP(webp.File());
    ASSERT_EQ(decoded.size(), 3);
    // Only points to the encoder's bytes, as does the demuxer, so `webp` has to outlive both.
    const WebPData data = {webp.File().data(), webp.File().size()};
    const Handle<WebPDemuxer> demuxer(WebPDemux(&data), WebPDemuxDelete);
    EXPECT_EQ(WebPDemuxGetI(demuxer.get(), WEBP_FF_LOOP_COUNT), 9);
    for (int i = 0; i < 3; ++i) {
      WebPIterator frame;
      // The demuxer counts frames from 1; 0 would mean the last one.
      ASSERT_TRUE(WebPDemuxGetFrame(demuxer.get(), i + 1, &frame));
      EXPECT_EQ(frame.duration, durations[i]);
      // Filler declared as alpha must come back as 0xEE, and a frame without alpha must be opaque.
      EXPECT_EQ(decoded[i].At(3, 3, 3), layout.components == 4 ? 0xEE : 0xFF);
      decoded[i].componentCount = 3;
      EXPECT_GT(Psnr(decoded[i], frames[i]), 30);
    }
  }
}

TEST(WebPEncoder, RefusesWhatItCannotWrite) {
  const Image rgb = NoiseImage({8, 8}, 3);
  Image shortRows = rgb;
  shortRows.rowBytes -= 1;
  // Stills refuse the reversed order and the filler sample that animations accept above. 16384 is
  // one more than the widest image WebP can hold.
  const struct {
    Image image;
    uint32_t type;
    QUORError code;
  } cases[] = {
      {rgb, 3, eQUORErrorInvalidArgument},
      {rgb, eQUORWebPCompressionAnimated, eQUORErrorNotSupported},
      {rgb.Rearranged({2, 1, 0}), eQUORWebPCompressionLossy, eQUORErrorInvalidArgument},
      {rgb.Rearranged({0, 1, 2}, 4), eQUORWebPCompressionLossy, eQUORErrorFailed},
      {shortRows, eQUORWebPCompressionLossless, eQUORErrorInvalidArgument},
      {NoiseImage({8, 8}, 1), eQUORWebPCompressionLossy, eQUORErrorInvalidArgument},
      {NoiseImage({8, 8}, 3, 16), eQUORWebPCompressionLossy, eQUORErrorInvalidArgument},
      {NoiseImage({16384, 1}, 3), eQUORWebPCompressionLossy, eQUORErrorInvalidArgument},
  };
  for (const auto& test : cases) {
    // The options are made inside the call, so their refusal counts as well. The difference of the
    // pointers prints the index of the case.
    EXPECT_EQ(CodeOf([&] { Encode(test.image, Options(test.type)); }), test.code) << &test - cases;
  }
  EXPECT_EQ(CodeOf([] { Options(eQUORWebPCompressionLossy, 101); }), eQUORErrorInvalidArgument);

  const Encoding webp(QUORLibCreateEncoderForWEBP, Options(eQUORWebPCompressionAnimated).get());
  EXPECT_EQ(QUOREncoderSetColorSpace(webp, eQUORColorSpaceGrey), eQUORErrorUnsupportedColorSpace);
  EXPECT_EQ(
      QUOREncoderSetMetaDataIntegerValue(webp, eQUORFormatWEBP, eQUORWebPEncodeKeyDuration, -1),
      eQUORErrorInvalidArgument);
  // No frame was written, and an empty animation cannot be finished.
  EXPECT_EQ(QUOREncoderFinishEncoding(webp), eQUORErrorInvalidArgument);
}

}  // namespace
}  // namespace QUOR::Test
