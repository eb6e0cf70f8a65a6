/*
 * Decodes multi-frame GIFs and compares each frame with screens worked out by hand, with another
 * decoder or with Pillow. One animation, kAnimation, feeds most of the tests, and kComposed holds
 * the screen it shows after each frame. Frames are reached in two ways: NextImage steps forward,
 * and Fill with a number jumps, which works once CountFrames has run. Stepping without a canvas
 * mode yields a frame alone on the background, while a canvas mode or a jump yields the composed
 * screen. Further tests cover resizing, clipping, the frame limit, failing hosts and transparency.
 */
#include "gif_fixtures.h"
#include "support/decode_wishes.h"
#include "support/files.h"
#include "support/raw_encoding.h"
#include "support/test_allocator.h"

namespace QUOR::Test {
namespace {

using testing::ElementsAre;

const GifPalette kEight = MakeGifPalette(8);

// Every disposal, transparency, a frame without a control extension and one that sticks out.
const GifFile kAnimation = {
    .size = {4, 2},
    .palette = kEight,
    .frames = {{Digits("1111 1111"), {0, 0}, GifControl{eQUORGifDisposalUnspecified, -1, 10}},
               {Digits("22"), {0, 0}, GifControl{eQUORGifDisposalUnspecified, -1, 20}},
               {Digits("37 73"), {1, 0}, GifControl{eQUORGifDisposalRestorePrevious, 7, 30}},
               {Digits("4 4"), {3, 0}, GifControl{eQUORGifDisposalClear, 7, 40}},
               {Digits("7"), {0, 1}},
               {Digits("555 555"), {2, 1}, GifControl{eQUORGifDisposalKeep, -1, 60}, {}, true},
               {Digits("6666 6666"), {0, 0}, GifControl{eQUORGifDisposalRestorePrevious, -1, 70}},
               {Digits("3"), {9, 9}, GifControl{eQUORGifDisposalKeep, -1, 80}}}};
// Entry 2 shows index 7 of "37 73" letting the 2211 1111 beneath show through, which gives 2311
// 1131. Its disposal then takes the 3s away again, so entry 3 adds its column of 4s to 2211 1111.
// That column is cleared to 7 in entry 4, and the last frame at (9, 9) lies wholly outside, so
// entry 7 repeats entry 5.
const char* const kComposed[] = {"1111 1111", "2211 1111", "2311 1131", "2214 1114",
                                 "2217 7117", "2217 7155", "6666 6666", "2217 7155"};

// Copies a metadata blob out as 32-bit values; count is in values, not bytes. An empty blob gives
// an empty vector, which the counting test relies on.
std::vector<uint32_t> FrameValues(const Decoding& gif, QUORGifBlob key) {
  const uint8_t* data = nullptr;
  uint32_t count = 0;
  EXPECT_TRUE(gif.Ask(QUORDecoderGetMetaDataBlob, eQUORFormatGIF, key, &data, &count));
  const auto* values = reinterpret_cast<const uint32_t*>(data);
  return {values, values + count};
}

TEST(GifAnimation, FramesInSequenceStandAloneOnTheBackground) {
  const ByteVector file = WriteWithGiflib(kAnimation);
  const Decoding gif(file);
  bool more = true;
  // Uncovered pixels are index 0 until the third frame brings transparent index 7; from then on
  // they are 7. So "37 73" at (1, 0) gives 7377 7737, with no trace of the frames before it.
  for (const char* expected : {"1111 1111", "2200 0000", "7377 7737", "7774 7774", "7777 7777",
                               "7777 7755", "6666 6666", "7777 7777"}) {
    ASSERT_TRUE(more);
    EXPECT_EQ(gif.Fill().bytes, Digits(expected).bytes) << expected;
    // The result is checked at the top of the next round, so the sequence must yield exactly these
    // eight frames: an early end fails the ASSERT, a late one the check after the loop.
    more = gif.NextImage();
  }
  EXPECT_FALSE(more);
}

// Resized frames of `file`, which has two, come from their rows, in sequence or composed at random,
// and are what resizing the whole screen makes of them.
void ExpectResizedFromRows(const ByteVector& file, QUORDimension target,
                           QUORResamplingMethod method,
                           std::initializer_list<QUORGifCanvasMode> modes) {
  // Wraps a configuration so that the resampling is set after the caller's own options, which
  // keeps both decoders of a pair alike in everything but size.
  const auto resized = [&](const Configure& configure) {
    return [=](DecodeOptions* options) {
      configure(options);
      Check(QUORDecodeOptionsSetImageResampling(options, method, target));
    };
  };
  for (const QUORGifCanvasMode mode : modes) {
    SCOPED_TRACE(testing::Message() << "canvas mode " << mode);
    const Configure colors = [mode](DecodeOptions* options) {
      WithCanvas(mode)(options);
      kWithColors(options);
    };
    // Two decoders deliver full-size frames as the reference and two resize while decoding. Each
    // kind has one that steps and one that jumps, since a jump moves the position of its decoder.
    const Decoding whole(file, colors), wholeAtRandom(file, colors),
        inSequence(file, resized(colors)), atRandom(file, resized(colors));
    ASSERT_EQ(CountFrames(wholeAtRandom), 2u);
    ASSERT_EQ(CountFrames(atRandom), 2u);
    for (uint32_t frame = 0; frame < 2; ++frame) {
      SCOPED_TRACE(testing::Message() << "frame " << frame);
      // The reference is resized by the raw encoder from the finished full-size frame. Comparing
      // bytes rather than a tolerance means that both paths must round alike.
      EXPECT_EQ(inSequence.Fill().bytes, EncodeRaw(whole.Fill(), {method, target}));
      EXPECT_EQ(atRandom.Fill(frame).bytes, EncodeRaw(wholeAtRandom.Fill(frame), {method, target}));
      whole.NextImage();
      inSequence.NextImage();
    }
  }
}

TEST(GifAnimation, ResizesEveryFrameFromItsRows) {
  constexpr QUORDimension kScreen = {120, 90};
  GifPicture second = {.indices = NoiseImage({50, 70}, 1, 8, 2), .origin = {30, 10}};
  // Noise fills the whole byte, so it is folded into 0 to 7 to stay within the eight palette
  // entries.
  for (uint8_t& index : second.indices.bytes) index %= 8;
  second.control = GifControl{.disposal = 1};
  Image first = NoiseImage(kScreen, 1, 8, 1);
  for (uint8_t& index : first.bytes) index %= 8;
  // The interlaced first frame delivers its rows out of order, and the second covers only x 30 to
  // 79 and y 10 to 79, so the resizer must cope with both late rows and a partial frame.
  const ByteVector file =
      WriteWithGiflib({kScreen, kEight, {{.indices = first, .interlaced = true}, second}});
  ExpectResizedFromRows(file, {17, 9}, eQUORResamplingBicubic,
                        {eQUORGifCanvasOff, eQUORGifCanvasOn});
}

// A strong reduction of long rows sums them as they come, and adds the screen around what the
// frames painted at once: to the same bits as the whole screen resized.
TEST(GifAnimation, ResizesTheScreenAroundTheFramesAsTheWholeScreen) {
  // One output pixel stands for about 167 x 500 screen pixels. The first frame is a narrow patch
  // and the second a strip across the full width, so most rows of the screen hold nothing but
  // background.
  GifPicture first = {.indices = NoiseImage({60, 900}, 1, 8, 3), .origin = {200, 2500}};
  GifPicture second = {.indices = NoiseImage({1500, 40}, 1, 8, 4), .origin = {0, 6000}};
  for (GifPicture* picture : {&first, &second}) {
    for (uint8_t& index : picture->indices.bytes) index %= 8;
  }
  // Index 5 leaves holes inside the patch, where the background has to be added as it is around
  // the frame.
  first.control = GifControl{.disposal = 1, .transparentIndex = 5};
  const ByteVector file = WriteWithGiflib({{1500, 8000}, kEight, {first, second}, 3});
  ExpectResizedFromRows(file, {9, 16}, eQUORResamplingBicubicSharper,
                        {eQUORGifCanvasOff, eQUORGifCanvasOn});
}

TEST(GifAnimation, CanvasModeHonoursEveryDisposal) {
  const ByteVector file = WriteWithGiflib(kAnimation);
  const Decoding indexed(file, WithCanvas(eQUORGifCanvasOn));
  const Decoding colored(file, [](DecodeOptions* options) {
    WithCanvas(eQUORGifCanvasOn)(options);
    AskForColors(options);
  });
  for (size_t i = 0; i < std::size(kComposed); ++i) {
    SCOPED_TRACE(i);
    if (i != 0) {
      ASSERT_TRUE(indexed.NextImage() && colored.NextImage());
    }
    EXPECT_EQ(indexed.Fill().bytes, Digits(kComposed[i]).bytes);

    // Alpha comes with the first transparent index, and the canvas carries over.
    Image colors = colored.Fill();
    // Frames 0 and 1 come as three components; from frame 2 on, which brings index 7 as
    // transparent, there are four.
    ASSERT_EQ(colors.componentCount, i < 2 ? 3u : 4u);
    // Both pixels hold index 7, so only alpha tells them apart: (3, 0) was cleared after frame 3,
    // while (0, 1) was painted by frame 4, which has no transparent index.
    if (i == 4) {
      EXPECT_THAT((std::array{colors.At(3, 0, 3), colors.At(0, 1, 3)}), ElementsAre(0, 255));
    }
    // ColorsOf gives three components, so alpha is dropped before the comparison.
    colors.componentCount = 3;
    EXPECT_EQ(MaxDifference(colors, ColorsOf(Digits(kComposed[i]), kEight)), 0u);
  }
}

// A host that fills only some frames sees them as one that fills all: each frame it passes over
// is still drawn on the canvas, whatever its disposal.
TEST(GifAnimation, CanvasComposesTheFramesThatAHostPassesOver) {
  const ByteVector file = WriteWithGiflib(kAnimation);
  for (const uint32_t stride : {2u, 3u, 7u}) {
    SCOPED_TRACE(testing::Message() << "every " << stride << "th frame");
    const Decoding gif(file, WithCanvas(eQUORGifCanvasOn));
    for (size_t i = 0; i < std::size(kComposed); ++i) {
      if (i != 0) {
        ASSERT_TRUE(gif.NextImage());
      }
      // A stride of 3 fills frames 2 and 5 alone. Frame 5 comes out right only if frame 2 was
      // undone and the column of frame 3 cleared, though neither 3 nor 4 was ever filled.
      if (i % stride == stride - 1) {
        EXPECT_EQ(gif.Fill().bytes, Digits(kComposed[i]).bytes) << i;
      }
    }
    EXPECT_FALSE(gif.NextImage());
  }
}

// The animation again, on a screen of several tiles of the canvas, across whose corners it lies.
TEST(GifAnimation, ComposesAcrossTheTilesOfALargeScreen) {
  // The 4 x 2 animation then covers x 126 to 129 and y 7 to 8.
  constexpr QUORPoint kAt = {126, 7};
  GifFile large = kAnimation;
  large.size = {300, 40};
  for (GifPicture& frame : large.frames) {
    frame.origin = {frame.origin.x + kAt.x, frame.origin.y + kAt.y};
  }
  // What stuck out stays out.
  large.frames[5].indices = Digits("55");
  // Shifted by kAt alone, this frame would land at (135, 16), inside the larger screen. The corner
  // just past the last pixel keeps it invisible.
  large.frames.back().origin = {300, 40};
  const ByteVector file = WriteWithGiflib(large);
  // Builds the expected screen by placing the small composed one at kAt on a blank image of the
  // large size.
  const auto composed = [&](size_t frame) {
    Image expected = Image::Blank(large.size, 1);
    const Image small = Digits(kComposed[frame]);
    for (uint32_t y = 0; y < small.size.height; ++y) {
      std::copy_n(small.Row(y), small.size.width, expected.Row(kAt.y + y) + kAt.x);
    }
    return expected;
  };

  const Decoding inSequence(file, WithCanvas(eQUORGifCanvasOn));
  // No canvas mode is set here: a jump composes the frame all the same.
  const Decoding byNumber(file);
  ASSERT_EQ(CountFrames(byNumber), std::size(kComposed));
  for (size_t i = 0; i < std::size(kComposed); ++i) {
    SCOPED_TRACE(i);
    if (i != 0) {
      ASSERT_TRUE(inSequence.NextImage());
    }
    EXPECT_EQ(inSequence.Fill().bytes, composed(i).bytes);
    // Backwards, each from the start.
    const size_t back = std::size(kComposed) - 1 - i;
    // Falling numbers mean that no frame can build on the one filled before it.
    EXPECT_EQ(byNumber.Fill(static_cast<uint32_t>(back)).bytes, composed(back).bytes);
  }
}

TEST(GifAnimation, AnyFrameCanFollowAnyOtherInTheSameLayout) {
  const ByteVector file = WriteWithGiflib(kAnimation);
  const Decoding gif(file, AskForColors);
  // Frame numbers are refused until the frames have been counted.
  EXPECT_EQ(CodeOf([&] { gif.Fill(0); }), eQUORErrorInvalidArgument);
  const uint32_t count = CountFrames(gif);
  ASSERT_EQ(count, std::size(kComposed));
  // Runs through all 64 ordered pairs, a frame followed by itself included; pair 10 is frame 1 and
  // then frame 2. The bytes stay three components throughout, although frame 2 has a transparent
  // index.
  for (uint32_t pair = 0; pair < count * count; ++pair) {
    for (uint32_t frame : {pair / count, pair % count}) {
      ASSERT_EQ(gif.Fill(frame).bytes, ColorsOf(Digits(kComposed[frame]), kEight).bytes) << pair;
    }
  }
  EXPECT_EQ(CodeOf([&] { gif.Fill(count); }), eQUORErrorInvalidArgument);

  // The sequence goes on from there; but a band is too small for a composed frame.
  gif.Fill(1);
  ASSERT_TRUE(gif.NextImage());
  // A delay of 30 belongs to frame 2, so the jump to frame 1 also moved the position of the
  // sequence.
  EXPECT_EQ(gif.Integer(eQUORFormatGIF, eQUORGifValueDelay), 30u);
  // A row takes 4 x 3 = 12 bytes and the screen 24, so a budget of 16 is accepted but leaves room
  // for a single row.
  Check(QUORDecoderSetMaxTileBufferSize(gif, 16));
  EXPECT_EQ(CodeOf([&] { gif.Fill(0); }), eQUORErrorInvalidState);
}

TEST(GifAnimation, CountingListsTheFramesAndReturnsToTheFirst) {
  const ByteVector file = WriteWithGiflib(kAnimation);
  const Decoding gif(file);
  // The lists are filled by counting, so they are empty before it.
  EXPECT_THAT(FrameValues(gif, eQUORGifBlobDelays), ElementsAre());
  // Moves the position to the third frame, so that the return to the first one shows.
  for (int i = 0; i < 2; ++i) gif.Fill(), gif.NextImage();
  EXPECT_EQ(CountFrames(gif), 8u);
  // The fifth frame has no control extension and reports the 40 of the frame before it.
  EXPECT_THAT(FrameValues(gif, eQUORGifBlobDelays), ElementsAre(10, 20, 30, 40, 40, 60, 70, 80));
  EXPECT_THAT(FrameValues(gif, eQUORGifBlobDisposals), ElementsAre(1, 0, 3, 2, 2, 1, 3, 1));
  EXPECT_EQ(gif.Fill().bytes, Digits(kComposed[0]).bytes);

  // Without the last byte the count cannot reach the end of the file, but the failure must leave
  // the first frame readable.
  const Decoding cut(ByteSpan(file).first(file.size() - 1));
  EXPECT_EQ(CodeOf([&] { CountFrames(cut); }), eQUORErrorEndOfData);
  EXPECT_EQ(cut.Fill().bytes, Digits(kComposed[0]).bytes);
}

TEST(GifAnimation, OnlyTheFirstFrameCanChangeTheScreen) {
  const ByteVector file = WriteWithGiflib(
      {{10, 2}, kEight, {{Digits("123"), {8, 1}}, {Digits("45671 45671 45671"), {1, 0}}}});
  const Decoding gif(file);
  EXPECT_EQ(CountFrames(gif), 2u);
  // The first frame reaches from x 8 to 10 on a screen 10 wide. It does not fit, so the width
  // becomes its own 3 and it starts at x 0; the height of 2 holds it, so its row offset of 1
  // stays.
  EXPECT_EQ(gif.Size(), QUORDimension(3, 2));
  EXPECT_EQ(gif.Fill().bytes, Digits("000 123").bytes);
  ASSERT_TRUE(gif.NextImage());
  // The 5 x 3 frame at x 1 is clipped to the 3 x 2 screen that the first frame left: two columns
  // and two rows of it remain.
  EXPECT_EQ(gif.Fill().bytes, Digits("045 045").bytes);
}

TEST(GifAnimation, FramesInOrderAreEachReadOnceUpToTheLimit) {
  GifFile animation = {.size = {2, 1}, .palette = kEight};
  animation.frames.assign(1999, {Digits("1"), {}, GifControl{eQUORGifDisposalKeep}});
  const ByteVector file = WriteWithGiflib(animation);
  MemoryStream stream(file);
  const Decoding gif(stream);
  ASSERT_EQ(CountFrames(gif), 1999u);
  for (uint32_t frame = 0; frame < 1999; ++frame) gif.Fill(frame);
  // Counting and filling together stay below three seeks a frame.
  EXPECT_LT(stream.seeks.count, 3 * 1999u);

  animation.frames.push_back(animation.frames[0]);
  // One frame more than the 1999 above is refused. The temporary file outlives the decoder, as
  // both last until the end of the full expression.
  EXPECT_EQ(CodeOf([&] { CountFrames(Decoding(WriteWithGiflib(animation))); }), eQUORErrorFailed);
}

TEST(GifAnimation, RandomAccessRecoversFromAFailingHost) {
  const ByteVector file = WriteWithGiflib(kAnimation);
  for (size_t n = 0; n < 20; ++n) {
    for (const bool failSeek : {false, true}) {
      MemoryStream stream(file);
      const Decoding gif(stream);
      const auto read = [&] {
        EXPECT_EQ(gif.Fill(CountFrames(gif) - 1).bytes, Digits(kComposed[7]).bytes);
      };
      // Counts from the seeks that opening the file already made, so n = 0 hits the first seek of
      // the read itself.
      if (failSeek) stream.seeks.failAt = stream.seeks.count + n;
      // Starts after the decoder is built, so its allocations are not among those that can fail.
      const AllocationWatch watch(failSeek ? AllocationWatch::kNever : n);
      const bool failed = CodeOf(read) != eQUORErrorNone;
      // The read must fail exactly when a fault was injected: none may be swallowed, and once n
      // exceeds the operations made, the read must succeed.
      EXPECT_EQ(failed, watch.HasFailed() || stream.seeks.HasFailed());
      // The same decoder is used again, so a failure halfway must not leave it with a broken count
      // or canvas.
      if (failed) read();
    }
  }
}

// A control extension speaks for the next image alone. Pillow judges which index of each frame is
// transparent, and whether a frame alone has holes.
TEST(GifAnimation, TransparencyIsEachFramesOwn) {
  const ByteVector file =
      WriteWithGiflib({{2, 1},
                       MakeGifPalette(4),
                       {{Digits("01"), {}, GifControl{.transparentIndex = 1}},
                        {Digits("01")},
                        {Digits("01"), {}, GifControl{}},
                        {Digits("01"), {}, GifControl{.transparentIndex = 0}}}});
  const TemporaryFolder folder;
  WriteFile(folder / "a.gif", file);
  const ToolResult pillow = RunPillow(folder,
                                      "from PIL import Image\n"
                                      "image = Image.open('a.gif')\n"
                                      "for frame in range(image.n_frames):\n"
                                      "  image.seek(frame)\n"
                                      "  print(image._frame_transparency, end=' ')\n"
                                      "  if frame < 3: print(*image.convert('RGBA').getdata(3))\n");
  ASSERT_TRUE(pillow.succeeded) << pillow.output;

  const Decoding indexed(file), colored(file, AskForColors);
  // Repeats the format of the script's output. The first frame gives "1 255 0", as index 1 is its
  // hole, and the second "None 255 255".
  std::string ours;
  for (int frame = 0; frame < 4; ++frame) {
    if (frame > 0) {
      ASSERT_TRUE(indexed.NextImage() && colored.NextImage());
    }
    const uint32_t index = indexed.Ask(QUORDecoderGetPaletteFullyTransparentValue);
    const bool transparent = index != eQUORNoIndex;
    for (const Decoding* gif : {&indexed, &colored}) {
      EXPECT_EQ(gif->Ask(QUORDecoderGetPaletteTransparencyType),
                transparent ? eQUORTransparencySingleIndex : eQUORTransparencyNone);
    }
    ours += transparent ? std::to_string(index) + " " : "None ";
    indexed.Fill();
    const Image colors = colored.Fill();
    // Pillow composes frames, so a hole in the last one would show the frame beneath it, while
    // here the frame stands alone. Just its index is compared.
    if (frame < 3) {
      ours += std::to_string(colors.At(0, 0, 3)) + " " + std::to_string(colors.At(1, 0, 3)) + "\n";
    }
  }
  EXPECT_EQ(ours, pillow.output);
}

}  // namespace
}  // namespace QUOR::Test
