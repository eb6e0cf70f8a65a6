/*
 * Encodes synthetic pictures with MakeHEIF, decodes them through Decoding and compares the result
 * with ReadHEIF or with the decode of an unturned file. The orientation tests set the container's
 * orientation against the EXIF one and read back which turn was applied, with AsStored switching
 * the turning off. The last tests change bytes of an encoded file, found by After, and compare
 * error codes.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "support/decoding.h"
#include "support/heif_files.h"
#include "support/raw_encoding.h"

namespace QUOR::Test {
namespace {

constexpr QUORDimension kSize(96, 64);

Configure Turned(QUOROrientation orientation) {
  return
      [=](DecodeOptions* options) { QUORDecodeOptionsSetImageOrientation(options, orientation); };
}

void AsStored(DecodeOptions* options) {
  QUORDecodeOptionsSetIntValue(options, eQUORFormatHEIF, eQUORHEIFOptionTurnUpright, 0);
}

std::optional<uint32_t> AppliedTurn(const Decoding& decoder) {
  return decoder.Integer(eQUORFormatHEIF, eQUORHEIFKeyAppliedOrientation);
}

// Gives the place just behind the first match. The text must be in the file, since a failed search
// yields the end and the added length would pass it. A negative offset from here reaches back into
// the text.
ByteVector::iterator After(ByteVector& file, std::string_view text) {
  return std::search(file.begin(), file.end(), text.begin(), text.end()) + text.size();
}

TEST(HEIFDecoder, EqualsLibheifWholeAndInBands) {
  const struct {
    Image image;
    bool premultiplied;
    QUORTransparencyType transparency;
  } cases[] = {{SmoothImage({75, 25}, 3), false, eQUORTransparencyNone},
               {SmoothImage(kSize, 3, 16), false, eQUORTransparencyNone},
               {SmoothImage(kSize, 4), false, eQUORTransparencyAlpha},
               {SmoothImage(kSize, 4), true, eQUORTransparencyAssociated}};
  for (const auto& test : cases) {
    SCOPED_TRACE(&test - cases);
    const ByteVector file =
        MakeHEIF(test.image, {.premultiplied = test.premultiplied, .iccProfile = {5, 6, 7}});
    const Image expected = ReadHEIF(file);
    const Decoding decoder(file);
    EXPECT_EQ(decoder.Ask(QUORDecoderGetFormatType), eQUORFormatHEIF);
    EXPECT_EQ(decoder.Size(), test.image.size);
    EXPECT_EQ(decoder.Ask(QUORDecoderGetTransparencyType), test.transparency);
    EXPECT_EQ(decoder.Block(QUORDecoderGetICCProfile), ByteVector({5, 6, 7}));
    EXPECT_EQ(decoder.Fill().bytes, expected.bytes);
    // A second Fill of the same image is an error, hence the fresh Decoding for the bands below.
    EXPECT_EQ(CodeOf([&] { decoder.Fill(); }), eQUORErrorInvalidState);
    EXPECT_EQ(Decoding(file).FillInBands(10 * expected.rowBytes + 1).bytes, expected.bytes);
    // HEVC coding is lossy here, so the source is matched by PSNR and not byte for byte. This
    // would catch an error that decoder and reference share.
    EXPECT_GT(Psnr(expected, SmoothImage(test.image.size, test.image.componentCount)), 28);
  }
}

TEST(HEIFDecoder, TurnsOnceWhoeverAsks) {
  const Image image = SmoothImage(kSize, 3);
  const ByteVector plain = MakeHEIF(image);
  for (const uint16_t value : {3, 6, 8}) {
    const QUOROrientation turn{value - 1u};
    const Image upright = Decode(plain, Turned(turn));
    // The same turn is asked for by the container, by EXIF or by both. With {6, 6} a second
    // quarter turn would end at 180 degrees and fail the comparison.
    for (const HEIFSettings& settings :
         {HEIFSettings{value}, {1, value}, {1, value, true}, {value, value}}) {
      SCOPED_TRACE(testing::Message()
                   << settings.containerOrientation << " " << settings.exifOrientation);
      const ByteVector file = MakeHEIF(image, settings);
      const Decoding decoder(file);
      EXPECT_EQ(AppliedTurn(decoder), turn);
      EXPECT_EQ(MaxDifference(decoder.FillInBands(7 * upright.rowBytes), upright), 0);

      const Decoding stored(file, AsStored);
      EXPECT_EQ(AppliedTurn(stored), eQUOROrientationNone);
      EXPECT_EQ(MaxDifference(stored.Fill(), Decode(plain)), 0);
    }
  }
}

// The container's mirrors are carried out and reported as its turns are, and undone with them; the
// mirrors that only EXIF asks for are left alone.
TEST(HEIFDecoder, MirrorsAsTheContainerSays) {
  const Image image = SmoothImage(kSize, 3);
  const HEIFSettings cases[] = {{1, 5}, {2, 6}, {4}, {5, 5}, {7}, {8, 2}};
  for (const HEIFSettings& settings : cases) {
    SCOPED_TRACE(testing::Message()
                 << settings.containerOrientation << " " << settings.exifOrientation);
    const ByteVector file = MakeHEIF(image, settings);
    const Decoding decoder(file);
    // File values count from 1 and the enum from 0, so container value 2 beside EXIF 6 must report
    // 1.
    EXPECT_EQ(AppliedTurn(decoder), settings.containerOrientation - 1);
    EXPECT_EQ(MaxDifference(decoder.Fill(), ReadHEIF(file)), 0);

    const Decoding stored(file, AsStored);
    EXPECT_EQ(AppliedTurn(stored), eQUOROrientationNone);
    EXPECT_EQ(MaxDifference(stored.Fill(), ReadHEIF(file, true)), 0);
    // Shows that the reference itself returns the unturned picture here, so that the check above
    // is not made against a turned one.
    EXPECT_EQ(MaxDifference(ReadHEIF(file, true), ReadHEIF(MakeHEIF(image))), 0);
  }
}

TEST(HEIFDecoder, ResamplesTheUprightImageInOneFill) {
  // Turned by EXIF value 6, the 96 x 64 picture stands 64 x 96, and that is what gets resampled to
  // 20 x 130.
  const ByteVector file = MakeHEIF(SmoothImage(kSize, 4), {.exifOrientation = 6});
  const Decoding decoder(file, [](DecodeOptions* options) {
    QUORDecodeOptionsSetImageResampling(options, eQUORResamplingBicubic, {20, 130});
  });
  EXPECT_EQ(QUORDecoderSetMaxTileBufferSize(decoder, 1000), eQUORErrorEndOfData);
  EXPECT_EQ(decoder.Fill().bytes, EncodeRaw(Decode(file), {eQUORResamplingBicubic, {20, 130}}));
  EXPECT_FALSE(decoder.Ask(QUORDecoderDecodeNextTile));
}

TEST(HEIFDecoder, TellsAMissingCodecFromADamagedFile) {
  const ByteVector good = MakeHEIF(SmoothImage(kSize, 3));
  const auto codeAfter = [&](std::string_view box, int offset, uint8_t value) {
    ByteVector file = good;
    // For "hvc1" the offset -4 hits the first letter and makes it "vvc1", another codec's name.
    // The 99 lands in the number of the primary item, the 200 in the low byte of the width, which
    // was 96.
    After(file, box)[offset] = value;
    return CodeOf([&] { Decode(file); });
  };
  EXPECT_EQ(codeAfter("hvc1", -4, 'v'), eQUORErrorCodecNotAvailable);
  EXPECT_EQ(codeAfter("pitm", 5, 99), eQUORErrorEndOfData);
  EXPECT_EQ(codeAfter("ispe", 7, 200), eQUORErrorFailed);  // Wider than the coded picture.
  for (size_t size = 32; size < good.size(); size += 7) {
    ASSERT_NE(CodeOf([&] { Decode({good.data(), size}); }), eQUORErrorNone) << size;
  }
}

TEST(HEIFDecoder, DoesNotDecodeAboveTheMaximumDimensions) {
  ByteVector file = MakeHEIF(SmoothImage(kSize, 3));
  // The coded data is ruined so that decoding it must fail. A limit of 63 rows, one below the
  // picture's 64, gives the dimension error instead, which shows that the limit is checked first.
  std::fill(After(file, "mdat"), file.end(), 0xFF);
  const auto limit = [](DecodeOptions* options) {
    QUORDecodeOptionsSetMaxDimensions(options, {96, 63});
  };
  EXPECT_EQ(CodeOf([&] { Decode(file, limit); }), eQUORErrorInvalidDimensions);
  EXPECT_EQ(CodeOf([&] { Decode(file); }), eQUORErrorFailed);
}

}  // namespace
}  // namespace QUOR::Test
