/*
 * Checks the WebP decoder against reference frames from ReadWebP, pixel for pixel. Files come from
 * a corpus, from generators or as literal bytes, and each test opens its own Decoding on them.
 * ExpectFramesInAnyOrder covers whole frames and FillBands the delivery in bands, which works for
 * stills only. Resampled output is compared with a full-size decode that EncodeRaw scales
 * afterwards. The later tests cut, patch or overwrite files and pin down the error code as well as
 * the memory used.
 */
#include <gmock/gmock.h>

#include <random>

#include "support/decoding.h"
#include "support/files.h"
#include "support/raw_encoding.h"
#include "support/test_allocator.h"
#include "support/webp_files.h"

namespace QUOR::Test {
namespace {

using testing::ElementsAre;

// Whether our frame is libwebp's, less the alpha if the file announces none.
bool Matches(const Image& ours, Image rgba) {
  // The reference is a copy, so dropping its alpha here leaves the caller's frame intact for later
  // comparisons.
  rgba.componentCount = ours.componentCount;
  return MaxDifference(ours, rgba) == 0;
}

// Asks for the first frame without an index, then makes three rounds over an animation: one in
// order, two at random. With 12 frames, steps 0 to 11 go forward and steps 12 to 35 jump about, so
// that a frame is also reached from later ones and repeatedly. The seed fixes the jumps, which
// makes a failing step repeatable.
void ExpectFramesInAnyOrder(ByteSpan file, uint32_t seed) {
  const std::vector<Image> expected = ReadWebP(file);
  const Decoding decoder(file);
  // A wrong count must end the check here, as the indices below are drawn from the expected
  // frames.
  ASSERT_EQ(decoder.Integer(eQUORFormatWEBP, eQUORWebPKeyFrameCount), expected.size());
  EXPECT_TRUE(Matches(decoder.Fill(), expected[0]));
  // A still comes once, the frames of an animation as often as they are asked for.
  if (expected.size() == 1) return;
  std::mt19937 random(seed);
  for (uint32_t step = 0; step < 3 * expected.size(); ++step) {
    const uint32_t frame = step < expected.size() ? step : random() % expected.size();
    ASSERT_TRUE(Matches(decoder.Fill(frame), expected[frame])) << "step " << step;
  }
}

// The blob arrives as bytes, but its count is in 32-bit values, one for each frame: an animation
// of two frames gives a count of 2. The values are copied out, so the result does not depend on
// the decoder's buffer.
std::vector<uint32_t> FrameValues(const Decoding& decoder, uint32_t key) {
  const uint8_t* data = nullptr;
  uint32_t count = 0;
  decoder.Ask(QUORDecoderGetMetaDataBlob, eQUORFormatWEBP, key, &data, &count);
  const auto* values = reinterpret_cast<const uint32_t*>(data);
  return {values, values + count};
}

// Decodes bands into `image` for as long as that succeeds; answers with their heights.
std::vector<uint32_t> FillBands(const Decoding& decoder, uint32_t rows, Image& image) {
  // A budget of `rows` full rows caps the height of a band; the last one may be lower.
  Check(QUORDecoderSetMaxTileBufferSize(decoder, rows * image.rowBytes));
  std::vector<uint32_t> heights;
  do {
    QUORDimension size;
    const auto origin = decoder.Ask<QUORPoint>(QUORDecoderGetTileInfo, &size);
    ByteVector band(size.height * image.rowBytes);
    void* buffer = band.data();
    // Any error code but zero ends the loop before the height is noted, so the heights cover
    // decoded bands only and the rows of `image` below them stay as they were.
    if (QUORDecoderFillPixelPartBuffers(decoder, &buffer, 1, eQUORWholeImage)) break;
    std::ranges::copy(band, image.Row(origin.y));
    heights.push_back(size.height);
  } while (decoder.Ask(QUORDecoderDecodeNextTile));
  return heights;
}

// Writes the value with its lowest byte first, as RIFF stores its sizes: 40 becomes 28 00 00 00 in
// hex. The four bytes must already exist in the file.
void SetU32(ByteVector& file, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) file[offset + i] = value >> 8 * i;
}

TEST(WebPDecoder, EqualsLibwebpOnTheCorpus) {
  QUOR_SKIP_WITHOUT_CORPUS();
  uint32_t stills = 0;
  for (const Path& path : CorpusFiles("webp", ".webp")) {
    SCOPED_TRACE(path);
    const ByteVector file = ReadFile(path);
    ExpectFramesInAnyOrder(file, 1);
    if (Decoding(file).Integer(eQUORFormatWEBP, eQUORWebPKeyFrameCount) != 1) continue;

    const Decoding inBands(file);
    Image image = inBands.Allocate();
    // An animation of one frame comes whole.
    if (QUORDecoderSetMaxTileBufferSize(inBands, 3 * image.rowBytes) != eQUORErrorNone) continue;
    // The number of bands is the height divided by three, rounded up: 10 rows make 4 bands, the
    // last of one row.
    EXPECT_EQ(FillBands(inBands, 3, image).size(), (image.size.height + 2) / 3);
    EXPECT_TRUE(Matches(image, ReadWebP(file)[0]));
    ++stills;
  }
  // Without this, a corpus that holds no still would pass with the bands untested.
  EXPECT_GT(stills, 0);
}

TEST(WebPDecoder, ComposesEveryMixOfBlendingAndDisposalInAnyOrder) {
  for (uint32_t seed = 0; seed < 24; ++seed) {
    SCOPED_TRACE(seed);
    // The seed shapes the animation and also the order in which its frames are asked for.
    ExpectFramesInAnyOrder(RandomWebPAnimation({19, 14}, 12, seed), seed);
  }
  // Across the tiles of the canvas.
  for (uint32_t seed = 0; seed < 4; ++seed) {
    SCOPED_TRACE(seed);
    ExpectFramesInAnyOrder(RandomWebPAnimation({300, 40}, 12, seed), seed);
  }
}

TEST(WebPDecoder, DeliversStillsWholeAndInBands) {
  for (const bool lossless : {false, true}) {
    for (const uint32_t components : {3, 4}) {
      SCOPED_TRACE(testing::Message() << lossless << " " << components);
      // Noise, so that the file is fed in several portions.
      const ByteVector file = MakeWebP(NoiseImage({401, 250}, components), lossless);
      const Image expected = ReadWebP(file)[0];
      const Decoding decoder(file);
      EXPECT_EQ(decoder.Ask(QUORDecoderGetComponentCount), components);
      // Three components must report transparency type 0 and four type 1.
      EXPECT_EQ(decoder.Ask(QUORDecoderGetTransparencyType), components - 3);
      EXPECT_EQ(decoder.Integer(eQUORFormatWEBP, eQUORWebPKeyCompression),
                lossless ? eQUORWebPBitstreamLossless : eQUORWebPBitstreamLossy);
      EXPECT_TRUE(Matches(decoder.Fill(), expected));
      // The only frame has been delivered, so asking again is an error of state and not of the
      // argument.
      EXPECT_EQ(CodeOf([&] { decoder.Fill(); }), eQUORErrorInvalidState);

      const Decoding inBands(file);
      Image image = inBands.Allocate();
      // Ten bytes do not hold a single row of 401 pixels.
      EXPECT_EQ(QUORDecoderSetMaxTileBufferSize(inBands, 10), eQUORErrorEndOfData);
      EXPECT_EQ(QUORDecoderSetMaxTileBufferSizeBigFilesSupported(inBands, 1ull << 60),
                eQUORErrorNotSupported);
      // 250 rows are three bands of 77 and a rest of 19.
      EXPECT_THAT(FillBands(inBands, 77, image), ElementsAre(77, 77, 77, 19));
      EXPECT_TRUE(Matches(image, expected));
      EXPECT_EQ(CodeOf([&] { inBands.Fill(); }), eQUORErrorInvalidState);
    }
  }
}

TEST(WebPDecoder, ResamplesStillsAndFrames) {
  constexpr QUORDimension kTarget(11, 31);
  for (const ByteVector& file :
       {MakeWebP(SmoothImage({30, 20}, 3), false), RandomWebPAnimation({30, 20}, 4, 1)}) {
    const Decoding decoder(file, [&](DecodeOptions* options) {
      QUORDecodeOptionsSetImageResampling(options, eQUORResamplingBicubic, kTarget);
    });
    EXPECT_EQ(QUORDecoderSetMaxTileBufferSize(decoder, -1), eQUORErrorEndOfData);
    // Index 2 is the third of four frames in the animation, while the still must deliver its only
    // frame for it. The expected bytes come from a second decoder without resampling, whose
    // full-size frame is scaled with the same filter.
    EXPECT_EQ(decoder.Fill(2).bytes,
              EncodeRaw(Decoding(file).Fill(2), {eQUORResamplingBicubic, kTarget}));
  }
}

// Runs of alike rows, which reach the resampler as runs, from one row to hundreds long; lossless,
// they arrive in several portions of the file, and lossy, some of them are not quite alike.
TEST(WebPDecoder, ResamplesRunsOfAlikeRowsAsTheRowsThemselves) {
  for (const bool lossless : {true, false}) {
    for (const uint32_t components : {3, 4}) {
      Image image = NoiseImage({301, 900}, components);
      // The lengths run 1, 7, 49, 32, 224, 13, 91 and so on. As 311 is prime, no length becomes 0,
      // which would keep y in place forever. The run that starts at row 819 would be 250 long and
      // is cut to the 81 rows left.
      for (uint32_t y = 0, length = 1; y < 900; y += length, length = length * 7 % 311) {
        for (uint32_t copy = y + 1; copy < std::min(y + length, 900u); ++copy) {
          std::copy_n(image.Row(y), image.rowBytes, image.Row(copy));
        }
      }
      const ByteVector file = MakeWebP(image, lossless);
      // One target shrinks the 301 x 900 image in both directions, the other enlarges it.
      for (const QUORDimension target : {QUORDimension(40, 50), QUORDimension(310, 2000)}) {
        SCOPED_TRACE(testing::Message() << lossless << " " << components << " to " << target);
        const Decoding decoder(file, [&](DecodeOptions* options) {
          QUORDecodeOptionsSetImageResampling(options, eQUORResamplingBicubicAutomatic, target);
        });
        EXPECT_EQ(decoder.Fill().bytes,
                  EncodeRaw(Decoding(file).Fill(), {eQUORResamplingBicubicAutomatic, target}));
      }
    }
  }
}

TEST(WebPDecoder, DescribesAnAnimation) {
  const Image image = NoiseImage({8, 8}, 3);
  const ByteVector file = MakeWebPAnimation(
      {8, 8},
      {{.image = image, .duration = 5}, {.image = image, .disposes = true, .duration = 125}}, 7);
  const Decoding decoder(file);
  EXPECT_EQ(decoder.Integer(eQUORFormatWEBP, eQUORWebPKeyLoopCount), 7);
  // A delay is a tenth of the duration in the file: 125 gives 12, and 5 gives 1 rather than 0.
  EXPECT_THAT(FrameValues(decoder, eQUORWebPBlobDelays), ElementsAre(1, 12));
  EXPECT_THAT(FrameValues(decoder, eQUORWebPBlobDisposals), ElementsAre(0, 1));
  EXPECT_EQ(CodeOf([&] { decoder.Fill(2); }), eQUORErrorInvalidArgument);
  EXPECT_EQ(CodeOf([&] { decoder.Integer(eQUORFormatGIF, 2); }), eQUORErrorInvalidArgument);
  EXPECT_EQ(CodeOf([&] { decoder.Blob(eQUORFormatWEBP, 2); }), eQUORErrorInvalidArgument);

  // Frames come whole, so a smaller budget would be overrun.
  EXPECT_EQ(QUORDecoderSetMaxTileBufferSize(decoder, image.bytes.size() - 1), eQUORErrorEndOfData);
  // A budget of exactly one frame is enough.
  EXPECT_EQ(decoder.FillInBands(image.bytes.size()).bytes, image.bytes);
}

TEST(WebPDecoder, ReportsTheChunksThatTheHeaderAnnounces) {
  ByteVector file = MakeWebP(NoiseImage({4, 4}, 3), true,
                             {{"ICCP", {1}}, {"XMP ", {2, 2}}, {"EXIF", {3, 3, 3}}, {"LCVX", {4}}});
  {
    const Decoding decoder(file);
    EXPECT_THAT(decoder.Block(QUORDecoderGetICCProfile), ElementsAre(1));
    EXPECT_THAT(decoder.Block(QUORDecoderGetXMPData), ElementsAre(2, 2));
    EXPECT_THAT(decoder.Block(QUORDecoderGetEXIF_1_Data), ElementsAre(3, 3, 3));
  }
  // The flags of the VP8X chunk follow the 12 bytes of the RIFF header and the 8 of the chunk's
  // own. With them cleared, the XMP chunk is still in the file but must not be reported. The
  // private chunk has no flag and is found all the same.
  constexpr size_t kFlagsOffset = 20;
  file[kFlagsOffset] = 0;
  const Decoding decoder(file);
  EXPECT_THAT(decoder.Block(QUORDecoderGetXMPData), ElementsAre());
  EXPECT_EQ(decoder.Blob(eQUORFormatWEBP, eQUORWebPBlobPrivateChunk), ByteVector{4});
}

// A lossless image of one colour needs fewer bytes than most headers.
TEST(WebPDecoder, ReadsTheSmallestFiles) {
  // 100 x 100 without alpha; no transform, colour cache or meta codes; five prefix codes that
  // have symbol 0 alone, so that a pixel takes no bits and is black.
  const ByteVector file = {'R',  'I',  'F',  'F', 20, 0, 0, 0, 'W',  'E',  'B',  'P',   //
                           'V',  'P',  '8',  'L', 8,  0, 0, 0, 0x2F, 0x63, 0xC0, 0x18,  //
                           0x00, 0x88, 0x88, 0x08};
  const TemporaryFolder folder;
  WriteFile(folder / "a.webp", file);
  const ToolResult read = RunTool("dwebp -quiet " + (folder / "a.webp").string() + " -pam -o " +
                                  (folder / "a.pam").string());
  ASSERT_TRUE(read.succeeded) << read.output;
  const ByteVector pam = ReadFile(folder / "a.pam");
  Image expected = Image::Blank({100, 100}, 4);
  // The samples are the last 100 x 100 x 4 bytes, so the text header of the PAM file needs no
  // parsing.
  expected.bytes.assign(pam.end() - 40000, pam.end());
  EXPECT_TRUE(Matches(Decode(file), expected));

  // The RIFF header and a chunk's are all that is asked of the file itself.
  for (size_t size = 4; size < file.size(); ++size) {
    ByteVector cut(file.begin(), file.begin() + static_cast<ptrdiff_t>(size));
    // The size field is fitted to the cut, so that the missing data and not a wrong RIFF size
    // causes the error. Below 8 bytes the field is not complete and cannot be written.
    if (size >= 8) SetU32(cut, 4, size - 8);
    EXPECT_EQ(CodeOf([&] { Decode(cut); }), size < 20 ? eQUORErrorEndOfData : eQUORErrorFailed)
        << size;
  }
}

TEST(WebPDecoder, DoesNotTrustTheRiffSize) {
  ByteVector file = MakeWebP(NoiseImage({16, 16}, 3), false);
  // A true size is 8 less than the file's length. 11 leaves no room for "WEBP" and a chunk header,
  // which take 12, and the others reach beyond the end.
  for (const uint32_t size : {11u, static_cast<uint32_t>(file.size()), 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    SetU32(file, 4, size);
    const AllocationWatch watch;
    EXPECT_EQ(CodeOf([&] { Decode(file); }), eQUORErrorEndOfData);
    // The announced gigabytes must not be allocated before the data proves to be there.
    EXPECT_LT(watch.PeakBytes(), 1 << 20);
  }
  // Now the file claims to end at byte 48: the headers fit, but the picture is cut short, which is
  // a failure to decode.
  SetU32(file, 4, 40);
  EXPECT_EQ(CodeOf([&] { Decode(file); }), eQUORErrorFailed);
}

TEST(WebPDecoder, FailsAtTheFirstBandThatCannotBeDecoded) {
  ByteVector file = MakeWebP(NoiseImage({64, 160}, 3), false);
  const Image expected = ReadWebP(file)[0];
  // Keeps half of the file, rounded down to an even length. Both sizes, the RIFF one at 4 and the
  // chunk's at 16, are then fitted, so the headers agree and only the picture data ends early.
  file.resize(file.size() / 4 * 2);
  SetU32(file, 4, file.size() - 8);
  SetU32(file, 16, file.size() - 20);

  const Decoding decoder(file);
  Image image = decoder.Allocate();
  // 160 is a multiple of 16, so each band has 16 rows and the product is exact.
  const uint32_t rows = 16 * FillBands(decoder, 16, image).size();
  ASSERT_THAT(rows, testing::AllOf(testing::Gt(0), testing::Lt(100)));
  EXPECT_TRUE(Matches(image.Cropped({}, {64, rows}), expected.Cropped({}, {64, rows})));
  EXPECT_EQ(CodeOf([&] { decoder.Fill(); }), eQUORErrorFailed);
  EXPECT_EQ(CodeOf([&] { Decode(file); }), eQUORErrorFailed);
}

TEST(WebPDecoder, ADamagedFrameSpoilsNoOther) {
  const Image image = NoiseImage({16, 16}, 4);
  ByteVector file = MakeWebPAnimation({20, 20}, {{image}, {image, {4, 2}, true}});
  const Image first = ReadWebP(file)[0];
  std::fill(file.end() - 1000, file.end(), 0xFF);

  const Decoding decoder(file);
  // The damaged second frame is asked for first, so its failure must leave the decoder fit to
  // deliver the other.
  EXPECT_EQ(CodeOf([&] { decoder.Fill(1); }), eQUORErrorFailed);
  EXPECT_TRUE(Matches(decoder.Fill(0), first));
}

TEST(WebPDecoder, AllocatesNoCanvasBeforeItIsAllowed) {
  // A canvas of this size would take 14.4 GB at four bytes a pixel, though the file holds a frame
  // of only 2 x 2.
  const ByteVector file = MakeWebPAnimation({60000, 60000}, {{NoiseImage({2, 2}, 4)}});
  const AllocationWatch watch;
  const Decoding decoder(file, [](DecodeOptions* options) {
    QUORDecodeOptionsSetMaxDimensions(options, {99, 99});
  });
  EXPECT_EQ(CodeOf([&] { decoder.Fill(); }), eQUORErrorInvalidDimensions);
  EXPECT_LT(watch.PeakBytes(), 1 << 20);
}

}  // namespace
}  // namespace QUOR::Test
