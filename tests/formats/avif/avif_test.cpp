#include <gtest/gtest.h>

#include <algorithm>

#include "support/avif_files.h"
#include "support/decoding.h"
#include "support/files.h"
#include "support/heif_files.h"
#include "support/libpng_judge.h"
#include "support/raw_encoding.h"

namespace QUOR::Test {
namespace {

void EightBits(DecodeOptions* options) {
  QUORDecodeOptionsSetBitDepth(options, eQUORBitDepthOptionEightBits);
}

TEST(AVIFDecoder, EqualsLibavifAtEveryDepth) {
  for (const uint32_t depth : {8, 10, 12}) {
    for (const uint32_t components : {3, 4}) {
      SCOPED_TRACE(testing::Message() << depth << " " << components);
      const ByteVector file =
          MakeAVIF(SmoothImage({35, 27}, components),
                   {.depth = depth, .subsampled = components == 3, .xmp = {1, 2}});
      const Decoding decoder(file, EightBits);
      EXPECT_EQ(decoder.Ask(QUORDecoderGetFormatType), eQUORFormatAVIF);
      EXPECT_EQ(decoder.Ask<uint8_t>(QUORDecoderGetSourceBitDepth), depth);
      EXPECT_EQ(decoder.Ask(QUORDecoderGetTransparencyType), components - 3);
      uint32_t bits = 0;
      EXPECT_EQ(decoder.Ask<QUORComponentType>(QUORDecoderGetComponentInfo, 3, &bits),
                components == 4 ? eQUORComponentAlpha : eQUORComponentFiller);
      EXPECT_EQ(decoder.Block(QUORDecoderGetXMPData), ByteVector({1, 2}));
      EXPECT_EQ(decoder.Fill().bytes, ReadAVIF(file).image.bytes);
      EXPECT_EQ(decoder.Fill().bytes, ReadAVIF(file).image.bytes);
      EXPECT_EQ(CodeOf([&] { Decode(file); }),
                depth == 8 ? eQUORErrorNone : eQUORErrorUnsupportedFormat);
    }
  }
}

TEST(AVIFDecoder, GivesTheProfileAndExifThatAvifencStored) {
  const TemporaryFolder folder;
  const ByteVector icc = {'p', 'r', 'o', 'f', 'i', 'l', 'e'};
  const ByteVector exif = MakeExif(1);
  WriteFile(folder / "a.png", WriteWithLibpng(SmoothImage({9, 7}, 3)));
  WriteFile(folder / "a.icc", icc);
  WriteFile(folder / "a.exif", exif);
  const std::string prefix = "cd " + (folder / "").string() + " && ";
  const ToolResult written =
      RunTool(prefix + "avifenc -s 10 --icc a.icc --exif a.exif a.png a.avif");
  ASSERT_TRUE(written.succeeded) << written.output;
  const ToolResult info = RunTool(prefix + "avifdec --info a.avif");
  ASSERT_NE(info.output.find("ICC Profile    : Present (7 bytes)"), std::string::npos)
      << info.output;

  const ByteVector file = ReadFile(folder / "a.avif");
  const Decoding decoder(file);
  EXPECT_EQ(decoder.Block(QUORDecoderGetICCProfile), icc);
  EXPECT_EQ(decoder.Block(QUORDecoderGetEXIF_1_Data), exif);
  EXPECT_TRUE(decoder.Block(QUORDecoderGetXMPData).empty());
  const Decoding bare(MakeAVIF(SmoothImage({9, 7}, 3)));
  EXPECT_TRUE(bare.Block(QUORDecoderGetICCProfile).empty());
  EXPECT_TRUE(bare.Block(QUORDecoderGetEXIF_1_Data).empty());
}

TEST(AVIFDecoder, Resamples) {
  const ByteVector file = MakeAVIF(SmoothImage({35, 27}, 4));
  const Image resampled = Decode(file, [](DecodeOptions* options) {
    QUORDecodeOptionsSetImageResampling(options, eQUORResamplingLanczos, {50, 9});
  });
  EXPECT_EQ(resampled.bytes, EncodeRaw(Decode(file), {eQUORResamplingLanczos, {50, 9}}));
}

TEST(AVIFDecoder, DoesNotDecodeAboveTheMaximumDimensions) {
  ByteVector file = MakeAVIF(SmoothImage({35, 27}, 3));
  const std::string_view mdat = "mdat";
  std::fill(std::search(file.begin(), file.end(), mdat.begin(), mdat.end()) + mdat.size(),
            file.end(), 0xFF);
  EXPECT_EQ(CodeOf([&] { Decoding{file}; }), eQUORErrorReadFailed);

  const Decoding decoder(file, [](DecodeOptions* options) {
    QUORDecodeOptionsSetMaxDimensions(options, {34, 27});
  });
  EXPECT_EQ(decoder.Size(), QUORDimension(35, 27));
  EXPECT_EQ(CodeOf([&] { decoder.Fill(); }), eQUORErrorInvalidDimensions);
}

TEST(AVIFDecoder, RefusesAFileCutAnywhere) {
  const ByteVector file = MakeAVIF(SmoothImage({8, 8}, 4));
  for (size_t size = 32; size < file.size(); ++size) {
    ASSERT_EQ(CodeOf([&] { Decode({file.data(), size}); }), eQUORErrorReadFailed) << size;
  }
}

// The encoder is slow, so its images are tiny.
struct AVIFEncoder : testing::Test {
  ByteVector Encode(const Image& image) {
    Encoding avif(QUORLibCreateEncoderForAVIF, options.get());
    avif.Describe(image, eQUORColorSpaceRGB);
    avif.Write(image);
    return avif.Close();
  }

  Handle<AVIFEncodeOptions> options =
      Make(QUORLibCreateAVIFEncodeOptions, QUORLibDestroyAVIFEncodeOptions);
};

TEST_F(AVIFEncoder, WritesPaddedRowsWithMetadata) {
  for (const uint32_t components : {3, 4}) {
    const Image plain = SmoothImage({17, 10}, components);
    const Image image = plain.Rearranged(plain.order, 0, 5);
    const ByteVector icc = {1, 2, 3};
    const ByteVector exif = MakeExif(1);
    Encoding avif(QUORLibCreateEncoderForAVIF, options.get());
    avif.Describe(image);
    Check(QUOREncoderSetICCProfile(avif, icc.data(), 3));
    Check(QUOREncoderSetEXIF_1_Data(avif, exif.data(), exif.size()));
    Check(QUOREncoderSetXMPData(avif, icc.data(), 3));
    Check(QUOREncoderSetXMPData(avif, icc.data(), components - 3));
    avif.Write(image);

    const AVIFContents read = ReadAVIF(avif.File());
    EXPECT_LE(MaxDifference(read.image, image), 3);
    EXPECT_TRUE(read.isLimited444BT601);
    EXPECT_EQ(read.iccProfile, icc);
    EXPECT_EQ(read.exif, exif);
    EXPECT_EQ(read.xmp, ByteVector(components - 3, 1));
    const Decoding decoder(avif.File());
    EXPECT_EQ(decoder.Fill().bytes, read.image.bytes);
    EXPECT_EQ(decoder.Block(QUORDecoderGetICCProfile), icc);
    EXPECT_EQ(decoder.Block(QUORDecoderGetEXIF_1_Data), exif);
  }
}

TEST_F(AVIFEncoder, LowerQualityMakesSmallerFiles) {
  const Image image = NoiseImage({16, 16}, 3);
  const ByteVector byDefault = Encode(image);
  EXPECT_EQ(byDefault, MakeAVIF(image, {.speed = -1, .quantizer = 0}));
  Check(QUORAVIFEncodeOptionsSetCompressionType(options.get(), 12345));
  Check(QUORAVIFEncodeOptionsSetImageQuality(options.get(), 63));
  EXPECT_EQ(QUORAVIFEncodeOptionsSetImageQuality(options.get(), 64), eQUORErrorInvalidArgument);
  EXPECT_EQ(Encode(image), byDefault);
  Check(QUORAVIFEncodeOptionsSetImageQuality(options.get(), 10));
  EXPECT_LT(Encode(image).size(), byDefault.size() / 2);
}

TEST_F(AVIFEncoder, RefusesOtherLayouts) {
  const Image rgb = NoiseImage({4, 4}, 3);
  EXPECT_EQ(CodeOf([&] { Encode(rgb.Rearranged({2, 1, 0})); }), eQUORErrorInvalidArgument);
  EXPECT_EQ(CodeOf([&] { Encode(rgb.Rearranged({0, 1, 2}, 4)); }), eQUORErrorFailed);
  EXPECT_EQ(CodeOf([&] { Encode(NoiseImage({4, 4}, 1)); }), eQUORErrorInvalidArgument);
  EXPECT_EQ(CodeOf([&] { Encode(NoiseImage({4, 4}, 3, 16)); }), eQUORErrorInvalidArgument);
}

}  // namespace
}  // namespace QUOR::Test
