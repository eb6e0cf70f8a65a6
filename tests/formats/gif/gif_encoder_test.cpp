/*
 * Encodes GIFs and checks them byte for byte, through giflib, through the project's own decoder or
 * through Pillow. GifEncoding wraps the encoder so that setters and Add return error codes, which
 * lets a test go on after a refusal. A frame follows a fixed order: palette and metadata, then
 * Add; for a further frame QUOREncoderEncodeNextImage comes first. PlainImageData is an
 * independent model of the compression, and the later tests look at what reaches the stream when a
 * frame is refused or the host fails.
 */
#include <map>

#include "gif_fixtures.h"
#include "support/encoding.h"
#include "support/files.h"

namespace QUOR::Test {
namespace {

// The options handle is a temporary that is gone once the base is constructed, so the encoder
// cannot go on using it. Every setter returns its code instead of throwing.
struct GifEncoding : Encoding {
  explicit GifEncoding(MemoryStream* file = nullptr)
      : Encoding(QUORLibCreateEncoderForGIF,
                 Make(QUORLibCreateGifEncodeOptions, QUORLibDestroyGifEncodeOptions).get(), file) {}

  QUORError SetPalette(const GifPalette& palette, uint32_t components = 3) const {
    const uint32_t depths[] = {8, 8, 8, 8};
    return QUOREncoderSetPaletteInfo(*this, palette.size(), components, 0, depths, 8,
                                     palette.data());
  }
  QUORError Set(uint32_t key, uint32_t value) const {
    return QUOREncoderSetMetaDataIntegerValue(*this, eQUORFormatGIF, key, value);
  }
  // Describes the image and then writes it, stopping at the first error, so the result may come
  // from either step.
  QUORError Add(const Image& image) const {
    return CodeOf([&] { Describe(image), Write(image); });
  }
};

// With no palette given none is set, and the encoder has to make one from the colours.
ByteVector EncodeStill(const Image& image, const GifPalette& palette = {}) {
  GifEncoding gif;
  if (!palette.empty()) Check(gif.SetPalette(palette));
  Check(gif.Add(image));
  return gif.Close();
}

// The compression in its plainest form, from the code size to the terminator.
ByteVector PlainImageData(const ByteVector& indices, int rootBits) {
  // Codes below clear are the indices themselves, clear + 1 ends the data and strings are numbered
  // from clear + 2.
  const int clear = 1 << rootBits;
  std::map<std::pair<int, int>, int> strings;
  std::vector<bool> bits;
  int width = rootBits + 1;
  const auto put = [&](int code) {
    for (int i = 0; i < width; ++i) bits.push_back(code >> i & 1);
  };
  // Numbers a new string and widens the codes as soon as its number no longer fits. With rootBits
  // of 2 the width starts at 3; strings 6 and 7 leave it there and string 8 makes it 4.
  const auto add = [&](int prefix, int index) {
    const int code = clear + 2 + static_cast<int>(strings.size());
    strings[{prefix, index}] = code;
    if (code == 1 << width) ++width;
  };
  put(clear);
  // The indices must not be empty.
  int prefix = indices[0];
  for (int index : ByteSpan(indices).subspan(1)) {
    // Extends the prefix for as long as the string is known, so that the longest known string is
    // written.
    if (const auto known = strings.find({prefix, index}); known != strings.end()) {
      prefix = known->second;
      continue;
    }
    put(prefix);
    // The last string numbered is 4092, so the width never passes 12 bits.
    if (clear + 2 + strings.size() < 4093) {
      add(prefix, index);
    } else {
      // The clear code still goes out at the old width; resetting the width first would make it
      // unreadable.
      put(clear), strings.clear(), width = rootBits + 1;
    }
    prefix = index;
  }
  // The decoder adds a string after the last prefix too, which may widen the end code. The index
  // -1 matches no real one and merely takes that number.
  put(prefix), add(prefix, -1), put(clear + 1);

  ByteVector data = {static_cast<uint8_t>(rootBits)};
  for (size_t i = 0; i < bits.size(); ++i) {
    // A sub-block holds at most 255 bytes, or 2040 bits, and its length goes in front: 255, or the
    // rest rounded up to whole bytes.
    if (i % 2040 == 0) data.push_back(std::min<size_t>(255, (bits.size() - i + 7) / 8));
    if (i % 8 == 0) data.push_back(0);
    data.back() |= bits[i] << i % 8;
  }
  data.push_back(0);
  return data;
}

TEST(GifEncoder, WritesTheseBytesForOnePixel) {
  GifEncoding gif;
  Check(gif.SetPalette({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}));
  Check(gif.Set(eQUORGifValueLoopCount, 0));
  Check(gif.Add(Digits("2")));
  const char expected[] =
      "GIF89a\1\0\1\0\x91\0\0\1\2\3\4\5\6\7\x08\x09\x0A\x0B\x0C"
      "\x21\xFF\x0BNETSCAPE2.0\3\1\0\0\0"
      "\x21\xF9\4\0\1\0\xFF\0"
      "\x2C\0\0\0\0\1\0\1\0\0\2\2\x54\1\0\x3B";
  // The last four data bytes before the trailer can be read by hand: 2 is a length, 0x54 and 0x01
  // hold the three-bit codes 4, 2 and 5, which are clear, the pixel and end, and 0 terminates. The
  // array is measured by its size because it contains zeros; the final one, added by the compiler,
  // is left out.
  EXPECT_EQ(gif.Close(), ByteVector(std::begin(expected), std::end(expected) - 1));
}

TEST(GifEncoder, CompressesAsThePlainAlgorithmAndGiflibAgrees) {
  // 60000 pixels at eight bits are there to fill the string table, so that clear codes occur in
  // mid-stream.
  std::vector<std::pair<uint32_t, QUORDimension>> cases = {{8, {20000, 3}}};
  for (uint32_t bits = 2; bits <= 8; ++bits) cases.push_back({bits, {301, 200}});
  // Some of these end just as the codes widen, or as a sub-block fills.
  for (uint32_t width = 1; width < 540; ++width)
    cases.push_back({width < 60 ? 2u : 8u, {width, 1}});

  for (const auto& [bits, size] : cases) {
    SCOPED_TRACE(testing::Message() << bits << " bits, " << size);
    const Image indices = MixedIndices(size, bits);
    const ByteVector file = EncodeStill(indices.Rearranged({0}, 1, 3), MakeGifPalette(1 << bits));
    // Header and screen descriptor take 13 bytes, the palette three for each entry, the control
    // extension 8 and the image descriptor 10. Two bits give 13 + 12 + 18 = 43. The trailer is cut
    // off at the other end.
    const size_t dataOffset = 13 + (3 << bits) + 8 + 10;
    ASSERT_EQ(ByteVector(file.begin() + dataOffset, file.end() - 1),
              PlainImageData(indices.bytes, bits));
    ASSERT_EQ(ReadWithGiflib(file).frames.at(0).indices.bytes, indices.bytes);
  }
}

TEST(GifEncoder, WritesAnimations) {
  GifEncoding gif;
  Check(gif.SetPalette(MakeGifPalette(4)));
  Check(gif.Set(eQUORGifValueDelay, 500));
  Check(gif.Set(eQUORGifValueDisposal, eQUORGifDisposalClear));
  Check(gif.Add(Digits("012 321")));

  Check(QUOREncoderEncodeNextImage(gif));
  // The palette does not carry over to the next frame, so indices without a new one are refused.
  // Delay and disposal do carry over, as the second control shows below.
  EXPECT_EQ(gif.Add(Digits("012 321")), eQUORErrorFailed);
  Check(gif.SetPalette(MakeGifPalette(8)));
  Check(QUOREncoderSetPaletteFullyTransparentIndex(gif, 6));
  // Colours go to the host's palette, and three bytes a pixel have no alpha to read.
  Check(gif.Add(ColorsOf(Digits("754 457"), MakeGifPalette(8)).Rearranged({2, 1, 0})));

  const GifFile file = ReadWithGiflib(gif.Close());
  ASSERT_EQ(file.frames.size(), 2u);
  EXPECT_EQ(file.palette, MakeGifPalette(4));
  EXPECT_EQ(file.frames[0].control, (GifControl{eQUORGifDisposalClear, -1, 500}));
  EXPECT_EQ(file.frames[1].control, (GifControl{eQUORGifDisposalClear, 6, 500}));
  // The second palette differs from the global one, so it is stored with its frame.
  EXPECT_EQ(file.frames[1].palette, MakeGifPalette(8));
  EXPECT_EQ(file.frames[1].indices.bytes, Digits("754 457").bytes);
}

TEST(GifEncoder, MakesItsOwnPaletteForColours) {
  // Seven bits give at most 128 colours, which fit into one palette, so the result must be exact.
  const Image few = ColorsOf(MixedIndices({60, 50}, 7), MakeGifPalette(128));
  EXPECT_EQ(Decode(EncodeStill(few), AskForColors).bytes, few.bytes);

  const Image many = SmoothImage({120, 90}, 4);
  const Image decoded = Decode(EncodeStill(many.Rearranged({3, 2, 1, 0}, 4, 5)), AskForColors);
  Image expected = many;
  for (size_t i = 0; i < expected.bytes.size(); i += 4) {
    uint8_t* pixel = &expected.bytes[i];
    // Alpha has one bit in the format: 127 turns into a fully zero pixel and 128 into 255. The
    // next line sees the alpha after this change.
    if (pixel[3] < 128) std::fill_n(pixel, 4, 0);
    if (pixel[3] != 0) pixel[3] = 255;
    ASSERT_EQ(decoded.bytes.at(i + 3), pixel[3]);
  }
  EXPECT_GT(Psnr(decoded, expected), 26);
}

TEST(GifEncoder, RefusesWhatTheFormatCannotHoldAndWritesNothingOfIt) {
  MemoryStream file;
  GifEncoding gif(&file);
  // Nothing has been described yet; the next call describes indices but lacks their palette.
  EXPECT_EQ(CodeOf([&] { gif.Write(Digits("1")); }), eQUORErrorFailed);
  EXPECT_EQ(gif.Add(Digits("1")), eQUORErrorFailed);
  EXPECT_EQ(QUOREncoderSetColorSpace(gif, eQUORColorSpaceGrey), eQUORErrorUnsupportedColorSpace);

  Check(gif.SetPalette(MakeGifPalette(4)));
  Image overlapping = Digits("11 11");
  // Rows of two pixels that start one byte apart would overlap.
  overlapping.rowBytes = 1;
  // A braced list is evaluated from left to right, so these calls hit the same encoder in turn.
  // The last one, with index 4, depends on the palette of four entries outliving the refused ones.
  const std::vector<QUORError> codes = {
      gif.SetPalette(MakeGifPalette(2)),
      gif.SetPalette(MakeGifPalette(12)),
      gif.SetPalette(MakeGifPalette(4), 1),
      gif.Set(eQUORGifValueDelay, -1),
      gif.Set(eQUORGifValueDisposal, 4),
      gif.Set(eQUORGifValueFrameCount, 1),
      QUOREncoderSetImageSize(gif, {65536, 1}),
      QUOREncoderSetPaletteTransparencyType(gif, eQUORTransparencyAlpha),
      gif.Add(Image::Blank({1, 1}, 2)),
      gif.Add(Image::Blank({1, 1}, 1, 16)),
      gif.Add(overlapping),
      gif.Add(Digits("00 04"))};
  EXPECT_THAT(codes, testing::Each(eQUORErrorInvalidArgument));

  // The setter takes 256, and the frame is refused when it is added. Taking the index back makes
  // the encoder usable again.
  Check(QUOREncoderSetPaletteFullyTransparentIndex(gif, 256));
  EXPECT_EQ(gif.Add(Digits("1")), eQUORErrorFailed);
  Check(QUOREncoderSetPaletteFullyTransparentIndex(gif, eQUORNoIndex));
  Check(gif.Add(Digits("3")));
  // The file equals one from an encoder that never refused anything, so no refusal left a byte or
  // a setting behind.
  EXPECT_EQ(gif.Close(), EncodeStill(Digits("3"), MakeGifPalette(4)));
}

TEST(GifEncoder, AddsNoFrameToABrokenFile) {
  MemoryStream file;
  // Writes are numbered from 0, so the second one fails. Noise compresses badly, which makes the
  // frame long enough to get there.
  file.writes.failAt = 1;
  const GifEncoding gif(&file);
  Check(gif.SetPalette(MakeGifPalette(256)));
  EXPECT_EQ(gif.Add(NoiseImage({100, 100}, 1)), MemoryStream::kFailure);
  // Even a tiny valid frame gets the earlier failure again, since it would follow a broken one.
  EXPECT_EQ(gif.Add(Digits("1")), MemoryStream::kFailure);
}

TEST(GifEncoder, LeavesNothingInTheStreamWithoutAFrame) {
  EXPECT_THAT(GifEncoding().Close(), testing::IsEmpty());
  GifEncoding refused;
  Check(refused.SetPalette(MakeGifPalette(4)));
  // Index 4 is outside the palette. Even the header must wait until a frame has been accepted.
  EXPECT_EQ(refused.Add(Digits("4")), eQUORErrorInvalidArgument);
  EXPECT_THAT(refused.Close(), testing::IsEmpty());
}

// Only the trailer waits for the destructor, which cannot report; a cache hides no failure.
TEST(GifEncoder, HandsEachFrameToTheHostAndHearsOfItsFailure) {
  for (const bool runsShort : {false, true}) {
    MemoryStream file;
    // The cache is far larger than the file, so the bytes are in the stream after Add because the
    // encoder flushed them, not because the cache ran full.
    file.outputCacheSize = 1 << 20;
    GifEncoding gif(&file);
    Check(gif.SetPalette(MakeGifPalette(4)));
    Check(gif.Add(Digits("12 21")));
    const ByteVector frame = file.written;
    ByteVector whole = frame;
    whole.push_back(0x3B);
    EXPECT_EQ(ReadWithGiflib(whole).frames.at(0).indices.bytes, Digits("12 21").bytes);

    if (runsShort) {
      file.capacity = frame.size();
    } else {
      // The number of writes so far is the number of the next one, so the second frame fails at
      // its first write.
      file.writes.failAt = file.writes.count;
    }
    Check(QUOREncoderEncodeNextImage(gif));
    Check(gif.SetPalette(MakeGifPalette(4)));
    EXPECT_EQ(gif.Add(Digits("21 12")), runsShort ? eQUORErrorWriteFailed : MemoryStream::kFailure);
    // Neither part of the second frame nor a trailer follows the first frame.
    EXPECT_EQ(gif.Close(), frame);
  }
}

// Every reader clips a frame to the screen, which the first frame sets. Pillow reads what
// is left.
TEST(GifEncoder, RefusesAFrameLargerThanTheFirst) {
  GifEncoding gif;
  Check(gif.SetPalette(MakeGifPalette(4)));
  Check(gif.Add(Digits("123 321")));
  // One is wider than the 3 x 2 screen and the other taller, so each dimension is checked by
  // itself.
  for (const char* larger : {"1231 3211", "123 321 111"}) {
    Check(QUOREncoderEncodeNextImage(gif));
    Check(gif.SetPalette(MakeGifPalette(8)));
    EXPECT_EQ(gif.Add(Digits(larger)), eQUORErrorInvalidArgument) << larger;
  }
  // Takes the place of the refused frame, with the palette set for it, and needs no further call
  // for a next image.
  Check(gif.Add(Digits("32 23")));

  const TemporaryFolder folder;
  WriteFile(folder / "a.gif", gif.Close());
  const ToolResult pillow = RunPillow(folder,
                                      "from PIL import Image\n"
                                      "image = Image.open('a.gif')\n"
                                      "print(*image.size, image.n_frames)\n");
  ASSERT_TRUE(pillow.succeeded) << pillow.output;
  // A screen of 3 x 2 and two frames: the refused ones were not written.
  EXPECT_EQ(pillow.output, "3 2 2\n");
}

}  // namespace
}  // namespace QUOR::Test
