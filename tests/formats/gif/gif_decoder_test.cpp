/*
 * Checks the GIF decoder on single frames and on the edges of the format. Well-formed files come
 * from giflib, through StillGif or WriteWithGiflib, and are compared with the indices that went
 * in. Files that a proper writer would not produce are put together byte by byte with TinyGif and
 * TinyImage, whose codes are chosen one at a time. The tests also cover colour and alpha options,
 * delivery in bands, resampling, files cut at any length and the memory that a huge screen takes.
 */
#include <cstring>

#include "gif_fixtures.h"
#include "support/refusal.h"
#include "support/test_allocator.h"

namespace QUOR::Test {
namespace {

using testing::ElementsAre;

const GifPalette kEight = MakeGifPalette(8);

// The table gets 1 << bits entries, so the indices must stay below that number.
ByteVector StillGif(const Image& indices, uint32_t bits = 3, bool interlaced = false) {
  return WriteWithGiflib(
      {indices.size, MakeGifPalette(1 << bits), {{.indices = indices, .interlaced = interlaced}}});
}

// A screen of 2 x 1 with two colours, then these bytes.
ByteVector TinyGif(std::initializer_list<ByteVector> blocks) {
  // Byte 10 is the flag byte, where 0x80 announces a table of two entries, and bytes 13 to 18 are
  // that table. Other tests patch the file at these offsets. No trailer is added, so a test that
  // needs one passes it as a block.
  ByteVector file = {'G', 'I', 'F', '8', '7', 'a', 2, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 9, 9, 9};
  for (const ByteVector& block : blocks) file.insert(file.end(), block.begin(), block.end());
  return file;
}

// An image of 2 x 1 whose codes all have rootBits + 1 bits, in sub-blocks of one byte.
ByteVector TinyImage(std::initializer_list<uint64_t> codes, uint8_t rootBits = 3) {
  // Separator, origin (0, 0), size 2 x 1, no flags, then the code size. With rootBits of 3 the
  // clear code is 8, the end code 9 and the first string 10.
  ByteVector block = {0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0, rootBits};
  uint64_t bits = 0;
  int count = 0;
  // Codes are packed from the lowest bit up, each shifted by the bits before it. {8, 1, 1, 9}
  // makes 0x9118, which is stored as the bytes 0x18 and 0x91. The codes together must fit into 64
  // bits.
  for (uint64_t code : codes) bits |= code << std::exchange(count, count + rootBits + 1);
  // Each byte gets its own sub-block of length 1, so the decoder has to refill after every byte.
  // Unused high bits of the last one are zero.
  for (; count > 0; count -= 8, bits >>= 8)
    block.insert(block.end(), {1, static_cast<uint8_t>(bits)});
  block.push_back(0);
  return block;
}

TEST(GifDecoder, ReadsWhatGiflibWrites) {
  for (uint32_t bits = 1; bits <= 8; ++bits) {
    for (QUORDimension size : {QUORDimension(1, 1), {1, 3000}, {9, 10}, {5000, 3}, {311, 207}}) {
      SCOPED_TRACE(testing::Message() << bits << " bits, " << size);
      const Image indices = MixedIndices(size, bits);
      // Depths 2, 5 and 8 are written interlaced, so both row orders meet all the sizes.
      const ByteVector file = StillGif(indices, bits, /*interlaced=*/bits % 3 == 2);
      EXPECT_EQ(Decode(file).bytes, indices.bytes);
      // The table of 256 can judge the smaller depths too, because the entries of MakeGifPalette
      // do not depend on how many are made.
      EXPECT_EQ(Decode(file, AskForColors).bytes, ColorsOf(indices, MakeGifPalette(256)).bytes);
    }
  }
}

TEST(GifDecoder, DescribesIndicesAndTheirPalette) {
  const GifPalette local = MakeGifPalette(4);
  // The frame has a table of four entries beside the global one of eight, and a disposal of 5,
  // which the decoder reports as unspecified.
  const ByteVector file =
      WriteWithGiflib({{2, 1}, kEight, {{Digits("12"), {}, GifControl{5, 2, 300}, local}}});
  const Decoding gif(file);
  EXPECT_EQ(gif.Ask(QUORDecoderGetFormatType), eQUORFormatGIF);
  EXPECT_EQ(gif.Ask(QUORDecoderGetColorSpace), eQUORColorSpaceIndexed);
  EXPECT_EQ(gif.Ask<uint8_t>(QUORDecoderGetSourceBitDepth), 3);
  EXPECT_EQ(gif.Ask(QUORDecoderGetTransparencyType), eQUORTransparencyPalette);
  EXPECT_EQ(gif.Ask(QUORDecoderGetPaletteTransparencyType), eQUORTransparencySingleIndex);
  EXPECT_EQ(gif.Ask(QUORDecoderGetPaletteFullyTransparentValue), 2u);
  ASSERT_EQ(gif.Palette().entryCount, 4u);
  // Four entries of three bytes each.
  EXPECT_EQ(std::memcmp(gif.Palette().entries, local.data(), 12), 0);
  EXPECT_EQ(gif.Integer(eQUORFormatGIF, eQUORGifValueDelay), 300u);
  EXPECT_EQ(gif.Integer(eQUORFormatGIF, eQUORGifValueDisposal), eQUORGifDisposalUnspecified);
  // Without a loop extension there is no value at all, which differs from a count of 0.
  EXPECT_FALSE(gif.Integer(eQUORFormatGIF, eQUORGifValueLoopCount));
  EXPECT_EQ(CodeOf([&] { gif.Integer(eQUORFormatPNG, 0); }), eQUORErrorInvalidArgument);
  EXPECT_EQ(CodeOf([&] { gif.Ask(QUORDecoderGetColorInfo, 1); }), eQUORErrorInvalidArgument);
}

TEST(GifDecoder, FollowsTheColourAndTransparencyOptions) {
  // Background, an opaque pixel and a transparent one.
  const auto decode = [](GifControl control, uint32_t colorSpace, uint32_t transparency) {
    const GifPalette palette = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {}};
    return Decode(WriteWithGiflib({{3, 1}, palette, {{Digits("12"), {1, 0}, control}}}),
                  [&](DecodeOptions* options) {
                    QUORDecodeOptionsSetColorSpace(options, colorSpace);
                    // The alpha for opaque pixels is cut to its low eight bits: 0x1C8 becomes
                    // 0xC8, the 200 expected below.
                    QUORDecodeOptionsSetTransparency(options, transparency, 0x1C8);
                  })
        .bytes;
  };
  const GifControl opaque, kept{eQUORGifDisposalKeep}, holed{.transparentIndex = 2};
  const auto rgb = eQUORColorSpaceOptionRGB, bgr = eQUORColorSpaceOptionBGR;
  const auto add = eQUORTransparencyOptionAddAlpha, drop = eQUORTransparencyOptionDropAlpha;
  // The pixel outside the frame takes the transparent index 2, not the background index 0.
  EXPECT_THAT(decode(holed, 0, 0), ElementsAre(2, 1, 2));
  EXPECT_THAT(decode(opaque, bgr, 0), ElementsAre(3, 2, 1, 6, 5, 4, 9, 8, 7));
  EXPECT_THAT(decode(holed, rgb, drop), ElementsAre(7, 8, 9, 4, 5, 6, 7, 8, 9));
  // BGR alone is enough to bring alpha here, since the frame has a transparent index; transparent
  // pixels keep their colour with alpha 0.
  EXPECT_THAT(decode(holed, bgr, 0), ElementsAre(9, 8, 7, 0, 6, 5, 4, 200, 9, 8, 7, 0));
  EXPECT_THAT(decode(opaque, 0, add), ElementsAre(1, 2, 3, 200, 4, 5, 6, 200, 7, 8, 9, 200));
  EXPECT_THAT(decode(kept, 0, add), ElementsAre(1, 2, 3, 0, 4, 5, 6, 200, 7, 8, 9, 200));

  const ByteVector file = StillGif(Digits("1"));
  const Configure planar = [](auto* o) { QUORDecodeOptionsSetPackingType(o, eQUORPackingPlanar); };
  // Asks for a canvas with alpha and for no alpha at once, which the decoder refuses.
  const Configure contrary = [&](DecodeOptions* options) {
    WithCanvas(eQUORGifCanvasWithAlpha)(options);
    QUORDecodeOptionsSetTransparency(options, drop, 0);
  };
  EXPECT_EQ(CodeOf([&] { Decode(file, planar); }), eQUORErrorUnsupportedDecodeOptions);
  EXPECT_EQ(CodeOf([&] { Decode(file, contrary); }), eQUORErrorFailed);
}

TEST(GifDecoder, WithoutATableIndicesAreGreys) {
  ByteVector file = TinyGif({TinyImage({8, 5, 7, 9})});
  // The flag and the six table bytes have to go together, or the decoder would take the table for
  // blocks.
  file[10] = 0;
  file.erase(file.begin() + 13, file.begin() + 19);
  EXPECT_THAT(Decode(file, AskForColors).bytes, ElementsAre(5, 5, 5, 7, 7, 7));
}

TEST(GifDecoder, DeliversBands) {
  const Image indices = MixedIndices({40, 23}, 3);
  const ByteVector file = WriteWithGiflib(
      {{50, 30}, kEight, {{indices, {4, 5}}, {.indices = indices, .interlaced = true}}, 6});
  for (const Configure& configure : {Configure(AskForColors), WithCanvas(eQUORGifCanvasOn)}) {
    const Decoding whole(file, configure), banded(file, configure);
    // A row takes 150 bytes in colour and 50 as indices, so 620 bytes hold 4 or 12 rows of the 30
    // and the last band is shorter.
    EXPECT_EQ(banded.FillInBands(620).bytes, whole.Fill().bytes);
    // After the last band there is nothing left to fill.
    EXPECT_EQ(CodeOf([&] { banded.Fill(); }), eQUORErrorInvalidState);

    // An interlaced frame refuses a new budget, but the one that stands still holds.
    ASSERT_TRUE(whole.NextImage() && banded.NextImage());
    // Two rows of colour would fit into 300 bytes, so here it is the interlacing that counts; the
    // 10 bytes below hold no row at all.
    EXPECT_EQ(QUORDecoderSetMaxTileBufferSize(banded, 300), eQUORErrorEndOfData);
    EXPECT_EQ(QUORDecoderSetMaxTileBufferSize(whole, 10), eQUORErrorEndOfData);
    EXPECT_EQ(QUORDecoderSetMaxTileBufferSize(whole, -1000), eQUORErrorFailed);
    ByteVector joined;
    // Collects the bands by hand, to check each against the budget of 620 that was set for the
    // first frame.
    do {
      const Image band = banded.Fill();
      EXPECT_LE(band.bytes.size(), 620u);
      joined.insert(joined.end(), band.bytes.begin(), band.bytes.end());
    } while (banded.Ask(QUORDecoderDecodeNextTile));
    EXPECT_EQ(joined, whole.Fill().bytes);
  }
}

TEST(GifDecoder, ResamplesColoursAndComposesBeforehand) {
  // The second frame paints 1s over 1s, so its composed screen is one flat colour and stays so
  // when resized. Resized alone, it would mix in the background.
  const ByteVector file =
      WriteWithGiflib({{4, 2}, kEight, {{Digits("1111 1111")}, {Digits("11"), {1, 1}}}});
  const Decoding gif(file, [](DecodeOptions* options) {
    QUORDecodeOptionsSetImageResampling(options, eQUORResamplingBicubic, {7, 1});
  });
  const ByteVector expected = ColorsOf(Digits("1111111"), kEight).bytes;
  EXPECT_EQ(gif.Ask(QUORDecoderGetColorSpace), eQUORColorSpaceRGB);
  // A row of seven pixels needs 21 bytes, so a budget of 12 is refused, and the full frame can
  // still be filled afterwards.
  EXPECT_EQ(QUORDecoderSetMaxTileBufferSize(gif, 12), eQUORErrorEndOfData);
  EXPECT_EQ(gif.Fill().bytes, expected);
  ASSERT_EQ(CountFrames(gif), 2u);
  EXPECT_EQ(gif.Fill(1).bytes, expected);
}

TEST(GifDecoder, JudgesCodesAndBlocks) {
  // Clear, two pixels of index 1, end. In the cases below, 10 right after a clear refers to a
  // string that does not exist yet, and after the single code 1 the next string can be 10 at most,
  // so 11 is refused. With 12 root bits, 4096 is the clear code and 4098 would be the first
  // string.
  const ByteVector good = TinyImage({8, 1, 1, 9});
  // Each refusal is named by the function that holds its check, so that none passes for another.
  const struct {
    const char* what;
    ByteVector file;
    QUORError code;
    std::string_view check;
  } cases[] = {
      {"padding and some junk", TinyGif({{0, 0, 1, 7, 7, 7, 0x21, 9, 0, 7}, good}), eQUORErrorNone,
       ""},
      {"too much junk", TinyGif({{7, 7, 0, 7, 7}, good}), eQUORErrorCorruptData, "ParseBlocks"},
      {"the widest roots", TinyGif({TinyImage({4096, 4095, 7}, 12)}), eQUORErrorNone, ""},
      {"no string beyond them", TinyGif({TinyImage({5, 4098}, 12)}), eQUORErrorInvalidValue,
       "RequireStringInTable"},
      {"roots too wide", TinyGif({TinyImage({1, 1}, 13)}), eQUORErrorInvalidValue,
       "ReadImageDescriptor"},
      {"roots too narrow", TinyGif({TinyImage({1, 1}, 1)}), eQUORErrorInvalidValue,
       "ReadImageDescriptor"},
      {"a string of its own first", TinyGif({TinyImage({8, 10, 1})}), eQUORErrorInvalidValue,
       "RequireStringInTable"},
      {"a code from the future", TinyGif({TinyImage({1, 11})}), eQUORErrorInvalidValue,
       "RequireStringSoFar"},
      {"one pixel short", TinyGif({TinyImage({1, 9})}), eQUORErrorNone, ""},
      {"two pixels short", TinyGif({TinyImage({8, 9})}), eQUORErrorInvalidValue, "DecodeRow"},
      {"no end code", TinyGif({TinyImage({8, 8})}), eQUORErrorInvalidValue, "Refill"},
  };
  for (const auto& [what, file, code, check] : cases) {
    const Refusal refusal = RefusalIn([&file = file] { Decode(file, AskForColors); });
    EXPECT_EQ(refusal.code, code) << what;
    EXPECT_THAT(std::string(refusal.function), testing::HasSubstr(std::string(check))) << what;
  }
}

TEST(GifDecoder, SkipsDataBeyondAFramesLastPixel) {
  // The surplus looks like a trailer and an image descriptor.
  const ByteVector file =
      TinyGif({TinyImage({1, 0, 0xB, 0x3, 0xC, 0x2}), TinyImage({0, 1}), {0x3C}});
  // Two codes fill the 2 x 1 frame. The other four pack into the bytes 0x3B and 0x2C, so a decoder
  // that looked for the next block right after the last pixel would stop or misread there. It has
  // to skip to the terminator first.
  const Decoding gif(file);
  EXPECT_THAT(gif.Fill().bytes, ElementsAre(1, 0));
  ASSERT_TRUE(gif.NextImage());
  EXPECT_THAT(gif.Fill().bytes, ElementsAre(0, 1));
  EXPECT_FALSE(gif.NextImage());
}

TEST(GifDecoder, ACutFileEndsInACodeThatStays) {
  // Both frames cover the screen with the same indices, so one expected image does for whichever
  // frame is reached.
  const Image indices = MixedIndices({30, 30}, 3);
  const ByteVector file = WriteWithGiflib(
      {{30, 30}, kEight, {{indices, {}, GifControl{3, 1}}, {indices, {}, {}, kEight, true}}});
  // Starts at six bytes, the length of the signature. The last round lacks a single byte.
  for (size_t length = 6; length < file.size(); ++length) {
    std::optional<Decoding> gif;
    const auto readAll = [&] {
      // A constructor that throws leaves the optional empty, so the second call opens the file
      // again; otherwise it goes on with the decoder that failed. Both must give the same code.
      if (!gif) gif.emplace(ByteSpan(file).first(length));
      while (gif->NextImage()) ASSERT_EQ(gif->Fill().bytes, indices.bytes);
    };
    ASSERT_EQ(CodeOf(readAll), eQUORErrorEndOfData) << length;
    ASSERT_EQ(CodeOf(readAll), eQUORErrorEndOfData) << length;
  }
}

TEST(GifDecoder, AHugeScreenCostsNothingUntilItIsRead) {
  ByteVector file = TinyGif({TinyImage({1, 1}), {0x3B}});
  // Sets width and height to 65535. A canvas of four bytes a pixel would take about 17 GB.
  std::fill_n(file.begin() + 6, 4, 0xFF);
  // Watches from before the decoder exists, so opening the file counts towards the peak as well.
  const AllocationWatch watch;
  const Decoding gif(file, WithCanvas(eQUORGifCanvasWithAlpha));
  EXPECT_EQ(CountFrames(gif), 1u);
  EXPECT_LT(watch.PeakBytes(), 100'000u);
}

}  // namespace
}  // namespace QUOR::Test
