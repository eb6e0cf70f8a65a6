/*
 * Checks the AVIF decoder and encoder against outside judges: libavif, its command line tools and
 * libheif. Most tests make a small picture, code it with chosen settings, and compare what the
 * library delivers with what a judge reads or with a plainer path through the library itself.
 * Comparisons with libavif and within the library are mostly exact, while those with libheif and
 * with pictures before lossy coding allow a small difference. The orientation tests share helpers
 * that ask for a turn, switch turning off, or read back the turn that was applied.
 */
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

// Files of 10 and 12 bits open only with this option; the first test also checks that they are
// refused without it.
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
      // Three components give 0, for no alpha, and four give 1.
      EXPECT_EQ(decoder.Ask(QUORDecoderGetTransparencyType), components - 3);
      uint32_t bits = 0;
      // Index 3 is the fourth component, which is reported as filler when the picture has no
      // alpha.
      EXPECT_EQ(decoder.Ask<QUORComponentType>(QUORDecoderGetComponentInfo, 3, &bits),
                components == 4 ? eQUORComponentAlpha : eQUORComponentFiller);
      EXPECT_EQ(decoder.Block(QUORDecoderGetXMPData), ByteVector({1, 2}));
      EXPECT_EQ(decoder.Fill().bytes, ReadAVIF(file).image.bytes);
      // The second call checks that a decoder can be filled again and gives the same bytes.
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
  // Speed 10 is the fastest that avifenc offers; the test looks only at the metadata, so the
  // quality of the coding does not matter.
  const ToolResult written =
      RunTool(prefix + "avifenc -s 10 --icc a.icc --exif a.exif a.png a.avif");
  ASSERT_TRUE(written.succeeded) << written.output;
  const ToolResult info = RunTool(prefix + "avifdec --info a.avif");
  // Makes sure that the profile is in the file before the decoder is judged by it. The 7 bytes are
  // the letters of "profil" and the final "e" in icc.
  ASSERT_NE(info.output.find("ICC Profile    : Present (7 bytes)"), std::string::npos)
      << info.output;

  const ByteVector file = ReadFile(folder / "a.avif");
  const Decoding decoder(file);
  EXPECT_EQ(decoder.Block(QUORDecoderGetICCProfile), icc);
  EXPECT_EQ(decoder.Block(QUORDecoderGetEXIF_1_Data), exif);
  EXPECT_TRUE(decoder.Block(QUORDecoderGetXMPData).empty());
  // A file without metadata gives empty blocks, not an error.
  const Decoding bare(MakeAVIF(SmoothImage({9, 7}, 3)));
  EXPECT_TRUE(bare.Block(QUORDecoderGetICCProfile).empty());
  EXPECT_TRUE(bare.Block(QUORDecoderGetEXIF_1_Data).empty());
}

// Tall enough that the resampler reads the rows in several batches, each converted apart.
TEST(AVIFDecoder, ResamplesWhatItDeliversWhole) {
  // The sizes mix odd and even widths, with and without subsampled chroma. The last two files are
  // turned a quarter, so 35 x 150 is delivered as 150 x 35 and the resampler must work on the
  // turned picture.
  const struct {
    QUORDimension size;
    uint32_t components;
    bool subsampled;
    AVIFSettings turns;
  } cases[] = {{{35, 27}, 4, false, {}},
               {{35, 301}, 3, true, {}},
               {{36, 300}, 4, true, {}},
               {{35, 150}, 3, true, {.containerOrientation = 6}},
               {{35, 150}, 3, true, {.exifOrientation = 8}}};
  for (const auto& test : cases) {
    SCOPED_TRACE(&test - cases);
    AVIFSettings settings = test.turns;
    settings.subsampled = test.subsampled;
    const ByteVector file = MakeAVIF(SmoothImage(test.size, test.components), settings);
    // For the files that are not turned, each target enlarges one side and shrinks the other.
    for (const QUORDimension target : {QUORDimension(50, 9), QUORDimension(20, 400)}) {
      const Image resampled = Decode(file, [&](DecodeOptions* options) {
        QUORDecodeOptionsSetImageResampling(options, eQUORResamplingLanczos, target);
      });
      // The reference decodes the whole picture first and then resamples it with the same filter
      // through the raw encoder. The two paths must agree to the bit.
      EXPECT_EQ(resampled.bytes, EncodeRaw(Decode(file), {eQUORResamplingLanczos, target}));
    }
  }
}

// Asks the library itself for a turn. Applied to a file without any orientation, it gives the
// picture that a file with that orientation should deliver. The value is captured by copy, since
// the callable outlives this call.
Configure Turned(QUOROrientation orientation) {
  return
      [=](DecodeOptions* options) { QUORDecodeOptionsSetImageOrientation(options, orientation); };
}

void AsStored(DecodeOptions* options) {
  QUORDecodeOptionsSetIntValue(options, eQUORFormatAVIF, eQUORAVIFOptionTurnUpright, 0);
}

// An empty result equals no orientation, so a missing value fails the comparisons below.
std::optional<uint32_t> AppliedTurn(const Decoding& decoder) {
  return decoder.Integer(eQUORFormatAVIF, eQUORAVIFKeyAppliedOrientation);
}

// libheif converts the colours in its own way, and so differs from libavif by a little.
constexpr int kLibheifTolerance = 3;

// Compares each file with the plain one turned on request, then checks that the turn can be
// switched off.
void ExpectMirrorsAsTheContainerSays(const Image& image) {
  const ByteVector plain = MakeAVIF(image);
  // Where only EXIF asks for a mirror, no turn is expected. Where the container and EXIF disagree,
  // as 2 and 6 do, the container's value must win.
  const AVIFSettings cases[] = {
      {.exifOrientation = 5},      {.containerOrientation = 2, .exifOrientation = 6},
      {.containerOrientation = 4}, {.containerOrientation = 5, .exifOrientation = 5},
      {.containerOrientation = 7}, {.containerOrientation = 8, .exifOrientation = 2}};
  for (const AVIFSettings& settings : cases) {
    SCOPED_TRACE(testing::Message()
                 << settings.containerOrientation << " " << settings.exifOrientation);
    const ByteVector file = MakeAVIF(image, settings);
    // Orientations in files count from 1 and the library's from 0: a container's 5 becomes 4, and
    // 1, which asks for nothing, becomes 0.
    const QUOROrientation turn{settings.containerOrientation - 1};
    const Decoding decoder(file);
    EXPECT_EQ(AppliedTurn(decoder), turn);
    const Image delivered = decoder.Fill();
    EXPECT_EQ(MaxDifference(delivered, Decode(plain, Turned(turn))), 0);
    if (image.componentCount == 3) {
      EXPECT_LE(MaxDifference(delivered, ReadHEIF(file)), kLibheifTolerance);
    }

    const Decoding stored(file, AsStored);
    EXPECT_EQ(AppliedTurn(stored), eQUOROrientationNone);
    EXPECT_EQ(MaxDifference(stored.Fill(), Decode(plain)), 0);
  }
}

// As for HEIF: the container's turns, or else those of EXIF, are carried out once and reported,
// and undone on request.
TEST(AVIFDecoder, TurnsOnceWhoeverAsks) {
  const Image image = SmoothImage({48, 32}, 3);
  const ByteVector plain = MakeAVIF(image);
  // These are the three orientations that turn without mirroring. The picture is not square, so a
  // missed or doubled quarter turn also shows in its size.
  for (const uint16_t value : {3, 6, 8}) {
    const QUOROrientation turn{value - 1u};
    const Image upright = Decode(plain, Turned(turn));
    // The turn comes from the container, from EXIF, or from both. In the last case a decoder that
    // followed each of them would turn twice.
    for (const AVIFSettings& settings :
         {AVIFSettings{.containerOrientation = value},
          {.exifOrientation = value},
          {.containerOrientation = value, .exifOrientation = value}}) {
      SCOPED_TRACE(testing::Message()
                   << settings.containerOrientation << " " << settings.exifOrientation);
      const ByteVector file = MakeAVIF(image, settings);
      const Decoding decoder(file);
      EXPECT_EQ(AppliedTurn(decoder), turn);
      const Image delivered = decoder.Fill();
      EXPECT_EQ(MaxDifference(delivered, upright), 0);
      // By default ReadHEIF follows the container alone, so it cannot judge a file that only EXIF
      // turns.
      if (settings.containerOrientation != 1) {
        EXPECT_LE(MaxDifference(delivered, ReadHEIF(file)), kLibheifTolerance);
      }

      const Decoding stored(file, AsStored);
      EXPECT_EQ(AppliedTurn(stored), eQUOROrientationNone);
      EXPECT_EQ(MaxDifference(stored.Fill(), Decode(plain)), 0);
      // Here ReadHEIF is asked for the stored picture, which every one of the three files has in
      // common.
      EXPECT_LE(MaxDifference(Decode(file, AsStored), ReadHEIF(file, true)), kLibheifTolerance);
    }
  }
}

// The container's mirrors are carried out and reported as its turns are, and undone with them; the
// mirrors that only EXIF asks for are left alone. libheif turns the colours of a file with alpha,
// and leaves the alpha as it is stored, so it judges only the files without.
TEST(AVIFDecoder, MirrorsAsTheContainerSays) {
  for (const uint32_t components : {3, 4}) {
    SCOPED_TRACE(components);
    ExpectMirrorsAsTheContainerSays(SmoothImage({48, 32}, components));
  }
}

TEST(AVIFDecoder, DoesNotDecodeAboveTheMaximumDimensions) {
  ByteVector file = MakeAVIF(SmoothImage({35, 27}, 3));
  const std::string_view mdat = "mdat";
  // Overwrites everything after the mdat tag, so the container can still be parsed but the coded
  // picture cannot be decoded.
  std::fill(std::search(file.begin(), file.end(), mdat.begin(), mdat.end()) + mdat.size(),
            file.end(), 0xFF);
  // Without a limit the constructor already fails, which shows that it decodes the picture.
  EXPECT_EQ(CodeOf([&] { Decoding{file}; }), eQUORErrorReadFailed);

  // The limit is one pixel below the width of 35. The decoder now opens and reports the size, and
  // filling it fails for the dimensions and not for the damaged data, so the data was never
  // decoded.
  const Decoding decoder(file, [](DecodeOptions* options) {
    QUORDecodeOptionsSetMaxDimensions(options, {34, 27});
  });
  EXPECT_EQ(decoder.Size(), QUORDimension(35, 27));
  EXPECT_EQ(CodeOf([&] { decoder.Fill(); }), eQUORErrorInvalidDimensions);
}

// libavif would stretch a picture to the image size that its container claims, however few bytes
// code it. libheif delivers the picture as coded, with strict decoding too, and so does the
// decoder: to the bit as the same picture under a true claim, also where one side is claimed
// smaller. libavif's alpha shares the image size of its colours. A claim smaller on both sides is
// libavif's to shrink to, as before.
TEST(AVIFDecoder, DeliversThePictureAsCodedWhereItsContainerClaimsMore) {
  const QUORDimension target = {100, 100};
  for (const uint32_t components : {3, 4}) {
    const ByteVector plain = MakeAVIF(NoiseImage({64, 48}, components));
    const Image coded = Decode(plain);
    // Resampled from the true 64 x 48 picture; scaling from the claimed size would give other
    // bytes.
    const ByteVector resized = EncodeRaw(coded, {eQUORResamplingBicubic, target});
    // The claims are larger on both sides, larger by a single row, and smaller on one side only.
    for (const QUORDimension claim : {QUORDimension(16384, 16384), {64, 49}, {63, 4000}}) {
      SCOPED_TRACE(testing::Message()
                   << components << " components, " << claim.width << " x " << claim.height);
      const ByteVector file = ClaimAVIFSize(plain, claim);
      const Decoding decoder(file);
      EXPECT_EQ(decoder.Size(), coded.size);
      const Image delivered = decoder.Fill();
      EXPECT_EQ(delivered.bytes, coded.bytes);
      EXPECT_LE(MaxDifference(delivered, ReadHEIF(file)), kLibheifTolerance);
      const Image small = Decode(file, [&](DecodeOptions* options) {
        QUORDecodeOptionsSetImageResampling(options, eQUORResamplingBicubic, target);
      });
      EXPECT_EQ(small.bytes, resized);
    }
    EXPECT_EQ(Decode(ClaimAVIFSize(plain, {32, 24})).size, QUORDimension(32, 24));
  }
}

TEST(AVIFDecoder, RefusesAFileCutAnywhere) {
  const ByteVector file = MakeAVIF(SmoothImage({8, 8}, 4));
  // Tries each length from 32 bytes up to one short of the whole file, and stops at the first that
  // is not refused as expected.
  for (size_t size = 32; size < file.size(); ++size) {
    ASSERT_EQ(CodeOf([&] { Decode({file.data(), size}); }), eQUORErrorReadFailed) << size;
  }
}

// The encoder is slow, so its images are tiny.
struct AVIFEncoder : testing::Test {
  // Opens a new encoder for each call, so a test can change the options between calls and compare
  // the files.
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
    // The second call replaces the first. It passes 0 bytes for three components, which removes
    // the metadata, and 1 byte for four, which leaves only the leading 1 of icc.
    Check(QUOREncoderSetXMPData(avif, icc.data(), components - 3));
    avif.Write(image);

    const AVIFContents read = ReadAVIF(avif.File());
    EXPECT_LE(MaxDifference(read.image, image), 3);
    EXPECT_TRUE(read.isLimited444BT601);
    EXPECT_EQ(read.iccProfile, icc);
    EXPECT_EQ(read.exif, exif);
    EXPECT_EQ(read.xmp, ByteVector(components - 3, 1));
    const Decoding decoder(avif.File());
    // The source may differ slightly after lossy coding, but this decoder and libavif must read
    // the same bytes from the file.
    EXPECT_EQ(decoder.Fill().bytes, read.image.bytes);
    EXPECT_EQ(decoder.Block(QUORDecoderGetICCProfile), icc);
    EXPECT_EQ(decoder.Block(QUORDecoderGetEXIF_1_Data), exif);
  }
}

TEST_F(AVIFEncoder, LowerQualityMakesSmallerFiles) {
  const Image image = NoiseImage({16, 16}, 3);
  const ByteVector byDefault = Encode(image);
  // Pins the defaults to the bit, by libavif's own output at speed -1 and quantizer 0.
  EXPECT_EQ(byDefault, MakeAVIF(image, {.speed = -1, .quantizer = 0}));
  // An unknown compression type is accepted and has no effect on the file, as the comparison below
  // shows.
  Check(QUORAVIFEncodeOptionsSetCompressionType(options.get(), 12345));
  Check(QUORAVIFEncodeOptionsSetImageQuality(options.get(), 63));
  // The range ends at 63. The refused 64 leaves the earlier value in place, so the next file still
  // equals the default one.
  EXPECT_EQ(QUORAVIFEncodeOptionsSetImageQuality(options.get(), 64), eQUORErrorInvalidArgument);
  EXPECT_EQ(Encode(image), byDefault);
  Check(QUORAVIFEncodeOptionsSetImageQuality(options.get(), 10));
  EXPECT_LT(Encode(image).size(), byDefault.size() / 2);
}

// Covers reversed channels, a changed layout of the same three, a single component and 16-bit
// samples. The second fails with a different code from the others, and callers may tell them apart
// by it.
TEST_F(AVIFEncoder, RefusesOtherLayouts) {
  const Image rgb = NoiseImage({4, 4}, 3);
  EXPECT_EQ(CodeOf([&] { Encode(rgb.Rearranged({2, 1, 0})); }), eQUORErrorInvalidArgument);
  EXPECT_EQ(CodeOf([&] { Encode(rgb.Rearranged({0, 1, 2}, 4)); }), eQUORErrorFailed);
  EXPECT_EQ(CodeOf([&] { Encode(NoiseImage({4, 4}, 1)); }), eQUORErrorInvalidArgument);
  EXPECT_EQ(CodeOf([&] { Encode(NoiseImage({4, 4}, 3, 16)); }), eQUORErrorInvalidArgument);
}

}  // namespace
}  // namespace QUOR::Test
