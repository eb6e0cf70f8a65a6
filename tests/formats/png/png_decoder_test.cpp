/*
 * Decodes PNG files under the decoder's options and compares the pixels with what libpng reads
 * from the same file. Wishes holds one combination of options, and Judged works out by arithmetic
 * what that combination has to give. The files come from a corpus, whose tests are skipped where
 * it is absent, or are generated as noise through WriteWithLibpng and altered with WithChunks. The
 * later tests turn to metadata, band budgets, limited streams, damaged files and failing
 * allocations, where the codes matter, and which calls still work afterwards.
 */
#include <png.h>

#include <variant>

#include "png_helpers.h"
#include "support/files.h"
#include "support/raw_encoding.h"
#include "support/test_allocator.h"

namespace QUOR::Test {
namespace {

using testing::ElementsAre;

// Its two bytes differ, so a test can tell which part survives: Expected masks it to the depth,
// giving 0xC8 at 8 bits and 0x12C8 at 16.
constexpr uint32_t kAddedAlpha = 0x12C8;
const ByteVector kExif = BytesOf("MM, and then the tags");

ByteVector SuiteFile(const std::string& name) {
  return ReadFile(CorpusPath("png/" + name + ".png"));
}
bool IsBroken(const Path& path) { return path.filename().string().starts_with('x'); }

// Callable, so that one object serves both as the configuration passed to Decode and as the plain
// numbers from which Judged::Expected predicts the result.
struct Wishes {
  void operator()(DecodeOptions* options) const {
    Check(QUORDecodeOptionsSetBitDepth(options, depth));
    Check(QUORDecodeOptionsSetPalette(options, palette));
    Check(QUORDecodeOptionsSetColorSpace(options, color));
    Check(QUORDecodeOptionsSetTransparency(options, transparency, kAddedAlpha));
  }
  uint32_t depth, palette, color, transparency;
};

std::vector<Wishes> AllWishes() {
  std::vector<Wishes> all;
  // Counts through 54 combinations with the depth changing fastest: i = 40 gives depth 1, palette
  // 1, color 0 and transparency 2.
  for (uint32_t i = 0; i < 3 * 2 * 3 * 3; ++i) all.push_back({i % 3, i / 3 % 2, i / 6 % 3, i / 18});
  return all;
}

// A file as libpng reads it, from which every other form follows by plain arithmetic.
struct Judged {
  // indexed is computed from the other two members, so it has to stay declared after them. A
  // palette file is stored with one component and has three or more once its colours are read,
  // whereas grey has at most two.
  explicit Judged(ByteSpan file)
      : stored(ReadWithLibpng(file, LibpngPixels::kAsStored)),
        colors(ReadWithLibpng(file)),
        indexed(stored.componentCount == 1 && colors.componentCount >= 3) {}

  Image Expected(const Wishes& wishes) const {
    const bool addsAlpha = wishes.transparency == eQUORTransparencyOptionAddAlpha;
    const bool keepsColors = wishes.color == eQUORColorSpaceOptionNative && !addsAlpha;
    const bool nativeDepth = wishes.depth == eQUORBitDepthOptionNative;
    // The file's own form survives in two cases: a palette left as indices, and grey below 8 bits
    // whose colours and depth are both left native. Such grey stays one component even with a key
    // colour, since no condition here looks at the file's alpha.
    if (indexed ? keepsColors && wishes.palette == eQUORPaletteOptionIndices
                : keepsColors && nativeDepth && stored.bitDepth < 8) {
      // Samples are not scaled: a 2-bit index 3 widened to a byte is still 3.
      return Convert(stored, 1, nativeDepth ? stored.bitDepth : 8,
                     [&](auto sample, uint32_t) { return sample(0); });
    }

    const uint32_t ownColors = colors.componentCount < 3 ? 1 : 3;
    const uint32_t colorCount = wishes.color == eQUORColorSpaceOptionNative ? ownColors : 3;
    const bool ownAlpha = colors.componentCount > ownColors;
    // The file's alpha stays under transparency value 0, or where alpha is to be added. In the
    // second case the file's own alpha has precedence, and kAddedAlpha fills in just where there
    // is none.
    const bool alpha = addsAlpha || (ownAlpha && wishes.transparency == 0);
    const uint32_t depth = wishes.depth == eQUORBitDepthOptionEightBits ? 8 : colors.bitDepth;
    return Convert(colors, colorCount + alpha, depth, [&](auto sample, uint32_t c) {
      if (c == colorCount && !ownAlpha) return kAddedAlpha & ((1 << depth) - 1);
      // With one colour of its own, c % 1 repeats the grey in all three channels; with three, c
      // picks the channel itself. The shift takes 16 bits down to 8 by keeping the high byte, so
      // 0xABCD becomes 0xAB without rounding.
      return sample(c == colorCount ? ownColors : c % ownColors) >> (colors.bitDepth - depth);
    });
  }

  template <class Rule>
  static Image Convert(const Image& from, uint32_t components, uint32_t depth, Rule rule) {
    Image to = Image::Blank(from.size, components, depth);
    for (uint32_t y = 0; y < to.size.height; ++y) {
      for (uint32_t x = 0; x < to.size.width; ++x) {
        const auto sample = [&](uint32_t c) { return from.At(x, y, c); };
        for (uint32_t c = 0; c < components; ++c) to.Set(x, y, c, rule(sample, c));
      }
    }
    return to;
  }

  Image stored;
  Image colors;
  bool indexed;
};

TEST(PngDecoder, TheSuiteMatchesLibpngUnderEveryOption) {
  QUOR_SKIP_WITHOUT_CORPUS();
  for (const Path& path : CorpusFiles("png", ".png")) {
    if (IsBroken(path)) continue;
    const ByteVector file = ReadFile(path);
    const Judged judged(file);
    const bool interlaced = Decoding(file).Integer(eQUORFormatPNG, eQUORPngKeyInterlaced) == 1u;
    for (const Wishes& wishes : AllWishes()) {
      SCOPED_TRACE(testing::Message() << path << ' ' << wishes.depth << wishes.palette
                                      << wishes.color << wishes.transparency);
      const Image whole = Decode(file, wishes);
      const Image expected = judged.Expected(wishes);
      // Grey widened to three channels has equal samples, and its order is expected to start at 0
      // even when blue is asked for first.
      const bool blueFirst =
          wishes.color == eQUORColorSpaceOptionBGR && judged.colors.componentCount >= 3;
      ASSERT_EQ(whole.order[0], blueFirst ? 2 : 0);
      ASSERT_TRUE(whole.bytes == (blueFirst ? expected.Rearranged(whole.order) : expected).bytes);

      // Room for five rows and one byte over, so the budget is not a whole number of rows. An
      // interlaced file accepts no band smaller than the image, as KeepsToTheRulesOfBands shows.
      const uint64_t budget = interlaced ? whole.bytes.size() : 5 * whole.rowBytes + 1;
      ASSERT_TRUE(Decoding(file, wishes).FillInBands(budget).bytes == whole.bytes);
    }
  }
}

TEST(PngDecoder, TheSuiteResamplesAsItsPixelsDo) {
  QUOR_SKIP_WITHOUT_CORPUS();
  constexpr QUORDimension kTarget(13, 50);
  const std::vector<Wishes> all = AllWishes();
  size_t turn = 0;
  for (const Path& path : CorpusFiles("png", ".png")) {
    if (IsBroken(path)) continue;
    SCOPED_TRACE(path);
    const ByteVector file = ReadFile(path);
    // One combination per file, taken in turn, in place of 54 decodings of each. The counter moves
    // just for files that are used, so broken ones take no turn.
    Wishes wishes = all[turn++ % all.size()];
    const Image resampled = Decode(file, [&](DecodeOptions* options) {
      wishes(options);
      Check(QUORDecodeOptionsSetImageResampling(options, eQUORResamplingBicubic, kTarget));
    });

    // Decode has already read wishes through the reference, so it can now be changed to describe
    // the source of the resampling. Indices and packed samples cannot be averaged: the palette
    // becomes colours, and the native depth becomes the unpacked one.
    wishes.palette = eQUORPaletteOptionColors;
    if (wishes.depth == eQUORBitDepthOptionNative) wishes.depth = eQUORBitDepthOptionUnpacked;
    const Image source = Judged(file).Expected(wishes);
    Image expected = Image::Blank(kTarget, source.componentCount, source.bitDepth);
    expected.bytes =
        EncodeRaw(source, {.method = eQUORResamplingBicubic,
                           .size = kTarget,
                           .transparency = source.componentCount % 2 == 0 ? eQUORTransparencyAlpha
                                                                          : eQUORTransparencyNone});
    ASSERT_EQ(MaxDifference(resampled, expected), 0);
  }
}

// Every kind of pixel at every depth, with and without transparency: the interlaced file is read
// through its held passes wherever its rows are widened or resized.
struct PngKind {
  int colorType;
  int bitDepth;
  // Stands for alphas beside a palette, or for a key colour with grey and RGB. Kinds that have an
  // alpha channel leave it false, as PNG allows no tRNS chunk for them.
  bool transparent;
};

// Yields 26 kinds from the pairs of colour type and depth that PNG permits: 11 opaque, the same 11
// with transparency, and 4 with an alpha channel.
std::vector<PngKind> PngKinds() {
  std::vector<PngKind> kinds;
  for (const bool transparent : {false, true}) {
    for (const int depth : {1, 2, 4, 8, 16})
      kinds.push_back({PNG_COLOR_TYPE_GRAY, depth, transparent});
    for (const int depth : {1, 2, 4, 8})
      kinds.push_back({PNG_COLOR_TYPE_PALETTE, depth, transparent});
    for (const int depth : {8, 16}) kinds.push_back({PNG_COLOR_TYPE_RGB, depth, transparent});
  }
  for (const int depth : {8, 16}) {
    kinds.push_back({PNG_COLOR_TYPE_GRAY_ALPHA, depth, false});
    kinds.push_back({PNG_COLOR_TYPE_RGB_ALPHA, depth, false});
  }
  return kinds;
}

uint32_t SamplesOf(int colorType) {
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return 4;
    default:
      return 1;
  }
}

// Noise of 37 x 23, so that every pass has a ragged edge. An 8-bit palette has fewer entries than
// its indices reach; a transparent grey or colour is that of the first sample, which every fifth
// pixel of RGB holds in all three.
ByteVector NoisePng(const PngKind& kind, bool interlaced) {
  constexpr QUORDimension kSize = {37, 23};
  const uint32_t samples = SamplesOf(kind.colorType);
  const uint32_t pixelBits = samples * kind.bitDepth;
  // Rounded up to whole bytes: 37 pixels of 1 bit take (37 + 7) / 8 = 5 bytes.
  const uint32_t rowBytes = (kSize.width * pixelBits + 7) / 8;
  ByteVector noise = NoiseImage({rowBytes, kSize.height}, 1).bytes;
  PngPlan plan = {.size = kSize,
                  .colorType = kind.colorType,
                  .bitDepth = kind.bitDepth,
                  .interlaced = interlaced};
  if (kind.colorType == PNG_COLOR_TYPE_PALETTE) {
    const uint32_t entries = kind.bitDepth == 8 ? 200 : 1u << kind.bitDepth;
    plan.palette = NoiseImage({entries, 1}, 3, 8, 7).bytes;
    // Fewer alphas than entries in the larger palettes, where PNG takes the rest as opaque: 200
    // entries get 101 alphas.
    if (kind.transparent) plan.alphas = NoiseImage({entries / 2 + 1, 1}, 1, 8, 9).bytes;
  } else if (kind.transparent) {
    // Taken from the first sample so that at least one pixel matches: two bytes, high one first,
    // at 16 bits, and otherwise the top bits, so that a first byte of 0xB4 gives 2 at 2 bits.
    plan.key = kind.bitDepth == 16 ? noise[0] << 8 | noise[1]
                                   : noise[0] >> (8 - std::min(kind.bitDepth, 8));
    const uint32_t sampleBytes = kind.bitDepth / 8;
    // samples == 3 has to be tested first. Below 8 bits sampleBytes is 0, and the comparison
    // behind it would divide by zero; RGB has no such depths.
    for (size_t pixel = 0; samples == 3 && pixel < noise.size() / (3 * sampleBytes); pixel += 5) {
      for (uint32_t i = 0; i < 3 * sampleBytes; ++i) {
        noise[pixel * 3 * sampleBytes + i] = noise[i % sampleBytes];
      }
    }
  }
  return WriteWithLibpng(plan, [&](uint32_t y) { return &noise[y * rowBytes]; });
}

TEST(PngDecoder, InterlacedFilesMatchLibpngWholeAndResized) {
  for (const PngKind& kind : PngKinds()) {
    const ByteVector interlaced = NoisePng(kind, true);
    // Both files have to show the same pixels, which rests on NoiseImage giving the same bytes
    // whenever it is asked for the same size.
    const ByteVector plain = NoisePng(kind, false);
    const Judged judged(interlaced);
    for (const Wishes& wishes : AllWishes()) {
      SCOPED_TRACE(testing::Message()
                   << kind.colorType << ' ' << kind.bitDepth << ' ' << kind.transparent << ' '
                   << wishes.depth << wishes.palette << wishes.color << wishes.transparency);
      // The file without interlace is read through libpng's own transforms.
      const Image whole = Decode(interlaced, wishes);
      ASSERT_TRUE(whole.bytes == Decode(plain, wishes).bytes);
      // Expected keeps red first, so blue-first results of colour files are compared with the
      // plain file alone.
      if (wishes.color != eQUORColorSpaceOptionBGR || judged.colors.componentCount < 3) {
        ASSERT_TRUE(whole.bytes == judged.Expected(wishes).bytes);
      }
      for (const QUORDimension target : {QUORDimension{13, 50}, QUORDimension{5, 4}}) {
        const auto resized = [&](DecodeOptions* options) {
          wishes(options);
          Check(QUORDecodeOptionsSetImageResampling(options, eQUORResamplingBicubic, target));
        };
        ASSERT_TRUE(Decode(interlaced, resized).bytes == Decode(plain, resized).bytes);
      }
    }
  }
}

// So wide that the reduction sums the rows as they come, and passes over the runs of rows that
// repeat: bands of noise between bands of one row repeated, for one sample and for several; and
// rows that libpng is given in several blocks.
TEST(PngDecoder, InterlacedRowsThatRepeatResizeAsWithoutInterlace) {
  const struct {
    PngKind kind;
    QUORDimension size;
    QUORDimension target;
  } cases[] = {{{PNG_COLOR_TYPE_GRAY, 1, false}, {23001, 1203}, {10, 3}},
               {{PNG_COLOR_TYPE_RGB, 8, true}, {3001, 1501}, {5, 1}},
               {{PNG_COLOR_TYPE_GRAY_ALPHA, 16, false}, {1201, 1801}, {3, 2}},
               // Rows of more than the 65535 bytes that a stored block of deflate holds.
               {{PNG_COLOR_TYPE_RGB, 16, true}, {11001, 45}, {3, 2}}};
  for (const auto& [kind, size, target] : cases) {
    SCOPED_TRACE(testing::Message() << kind.colorType << ' ' << kind.bitDepth);
    // The last case has rows of 11001 * 48 / 8 = 66006 bytes, just above the 65535 of a stored
    // block.
    const uint32_t rowBytes = (size.width * SamplesOf(kind.colorType) * kind.bitDepth + 7) / 8;
    const ByteVector noise = NoiseImage({rowBytes, 64}, 1).bytes;
    // Bands of 97 rows alternate. Rows 0 to 96 repeat noise row 0, rows 97 to 193 take row y % 64,
    // beginning with 33, and at 194 row 0 returns. The noise has 64 rows, so the index stays
    // within it.
    const auto file = [&](bool interlaced) {
      return WriteWithLibpng(
          {.size = size,
           .colorType = kind.colorType,
           .bitDepth = kind.bitDepth,
           .interlaced = interlaced,
           .key = kind.transparent ? std::optional<uint16_t>(noise[0]) : std::nullopt},
          [&](uint32_t y) { return &noise[(y / 97 % 2 == 0 ? 0 : y % 64) * rowBytes]; });
    };
    ASSERT_TRUE(Decode(file(true)).bytes == Decode(file(false)).bytes);
    for (const uint32_t method : {eQUORResamplingBicubic, eQUORResamplingBicubicAutomatic}) {
      const auto resized = [&](DecodeOptions* options) {
        Check(QUORDecodeOptionsSetImageResampling(options, method, target));
      };
      ASSERT_TRUE(Decode(file(true), resized).bytes == Decode(file(false), resized).bytes);
    }
  }
}

TEST(PngDecoder, TheBrokenFilesOfTheSuiteGiveACode) {
  QUOR_SKIP_WITHOUT_CORPUS();
  for (const Path& path : CorpusFiles("png", ".png")) {
    if (!IsBroken(path)) continue;
    EXPECT_THAT(CodeOf([&] { Decode(ReadFile(path)); }),
                testing::AnyOf(eQUORErrorFailed, eQUORErrorUnsupportedFormat))
        << path;
  }
}

TEST(PngDecoder, ReportsBackgroundAndResolution) {
  QUOR_SKIP_WITHOUT_CORPUS();
  const std::pair<const char*, std::optional<uint32_t>> backgrounds[] = {{"basn2c08", std::nullopt},
                                                                         {"bgyn6a16", 0x00FFFF},
                                                                         {"bggn4a16", 0xABABAB},
                                                                         {"tbyn3p08", 0x00FFFF},
                                                                         {"tbrn2c08", 0x0000FF}};
  for (const auto& [name, color] : backgrounds) {
    EXPECT_EQ(Decoding(SuiteFile(name)).Integer(eQUORFormatPNG, eQUORPngKeyBackground), color);
  }
  // The background of grey is two bytes, high one first, in the depth of the image. The value 2 of
  // at most 3 scales to 2 * 255 / 3 = 170, or 0xAA, in each channel.
  const ByteVector twoBits = WithChunks(SuiteFile("basn0g02"), "IDAT", {{"bKGD", {0, 2}}});
  EXPECT_EQ(Decoding(twoBits).Integer(eQUORFormatPNG, eQUORPngKeyBackground), 0xAAAAAA);

  const auto dpi = [](const char* name) {
    uint32_t unit = 0;
    double x = 0;
    double y = 0;
    const uint32_t present =
        Decoding(SuiteFile(name)).Ask(QUORDecoderGetImageResolution, &unit, &x, &y);
    return std::tuple(unit, x, y, present);
  };
  EXPECT_EQ(dpi("cdun2c08"), std::tuple(eQUORResolutionPerInch, 25, 25, 1));
  // Here 72 comes with a return value of 0, which marks a default and not a density that the file
  // states.
  EXPECT_EQ(dpi("cdfn2c08"), std::tuple(eQUORResolutionPerInch, 72, 72, 0));
}

TEST(PngDecoder, ReportsThePalette) {
  QUOR_SKIP_WITHOUT_CORPUS();
  const ByteVector file = SuiteFile("tm3n3p02");
  const Decoding indexed(file);
  const PaletteInfo palette = indexed.Palette();
  const auto* entries = static_cast<const uint8_t*>(palette.entries);
  ASSERT_EQ(palette.entryCount * palette.componentsPerEntry, 16);
  EXPECT_THAT((ByteVector{entries[3], entries[7], entries[11], entries[15]}),
              ElementsAre(0, 85, 170, 255));
  EXPECT_EQ(indexed.Ask(QUORDecoderGetColorSpace), eQUORColorSpaceIndexed);
  EXPECT_EQ(indexed.Ask(QUORDecoderGetTransparencyType), eQUORTransparencyPalette);
  EXPECT_EQ(CodeOf([] { Decoding(SuiteFile("basn2c08")).Palette(); }), eQUORErrorNoPalette);

  // A suggested palette beside a key colour has no alphas to take.
  const ByteVector keyed = WithChunks(SuiteFile("pp0n2c16"), "IDAT", {{"tRNS", ByteVector(6)}});
  const Decoding suggested(keyed);
  EXPECT_EQ(static_cast<const uint8_t*>(suggested.Palette().entries)[3], 255);
}

TEST(PngDecoder, KeepsToTheRulesOfBands) {
  const Image image = NoiseImage({10, 9}, 3);
  const ByteVector interlaced = WriteWithLibpng(image, true);
  const Decoding decoding(interlaced);
  // Until a budget holds, a band is the whole image.
  const auto band = [&] {
    QUORDimension size;
    const auto origin = decoding.Ask<QUORPoint>(QUORDecoderGetTileInfo, &size);
    return std::pair(origin, size);
  };
  EXPECT_EQ(band(), std::pair(QUORPoint(0, 0), QUORDimension(10, 9)));
  // Rows take 30 bytes, so this budget holds eight of the nine. It is refused for an interlaced
  // file, and the refusal leaves the band as it was.
  EXPECT_EQ(QUORDecoderSetMaxTileBufferSize(decoding, 8 * 30), eQUORErrorEndOfData);
  EXPECT_EQ(band(), std::pair(QUORPoint(0, 0), QUORDimension(10, 9)));
  EXPECT_EQ(QUORDecoderSetMaxTileBufferSizeBigFilesSupported(decoding, uint64_t{1} << 40),
            eQUORErrorNotSupported);
  EXPECT_EQ(decoding.Fill().bytes, image.bytes);
  EXPECT_EQ(CodeOf([&] { decoding.Fill(); }), eQUORErrorRowOutOfRange);

  const Decoding resampled(interlaced, [](DecodeOptions* options) {
    Check(QUORDecodeOptionsSetImageResampling(options, eQUORResamplingBicubic, {4, 4}));
  });
  // This budget would hold the whole source, yet it is refused too, and the fill works regardless.
  // A second fill gives eQUORErrorFailed here, where without resampling it gives
  // eQUORErrorRowOutOfRange.
  EXPECT_EQ(QUORDecoderSetMaxTileBufferSize(resampled, 9 * 30), eQUORErrorEndOfData);
  resampled.Fill();
  EXPECT_EQ(CodeOf([&] { resampled.Fill(); }), eQUORErrorFailed);
}

TEST(PngDecoder, FindsExifOnEitherSideOfTheImageData) {
  const Image image = NoiseImage({100, 100}, 3);
  const ByteVector plain = WriteWithLibpng(image);
  const ByteVector leading = WithChunks(plain, "IDAT", {{"eXIf", kExif}});
  // The first of the two blocks does not begin as EXIF data does, and the decoder is expected to
  // pass over it and take the second.
  const ByteVector trailing = WithChunks(plain, "IEND", {{"eXIf", {'n', 'o'}}, {"eXIf", kExif}});
  ByteVector badCrc = trailing;
  // IEND takes the last 12 bytes and the CRC of eXIf the 4 before them, so this flips a bit in the
  // last four bytes of the block and the CRC no longer fits.
  badCrc.end()[-20] ^= 1;

  const auto exifOf = [&](const ByteVector& file, uint32_t noTrailing) {
    const Decoding decoding(file, [&](DecodeOptions* options) {
      QUORDecodeOptionsSetIntValue(options, eQUORFormatPNG, eQUORPngOptionNoTrailingExif,
                                   noTrailing);
    });
    EXPECT_EQ(decoding.Fill().bytes, image.bytes);
    return decoding.Block(QUORDecoderGetEXIF_1_Data);
  };
  EXPECT_EQ(exifOf(leading, 0), kExif);
  EXPECT_EQ(exifOf(leading, 1), kExif);
  EXPECT_EQ(exifOf(trailing, 0), kExif);
  EXPECT_THAT(exifOf(trailing, 1), ElementsAre());
  EXPECT_THAT(exifOf(badCrc, 0), ElementsAre());
}

// What a decoder over a stream without one of the two callbacks makes of the file: the EXIF block,
// or the code of the first call that fails.
std::variant<ByteVector, QUORError> OverLimitedStream(const ByteVector& file, bool canSeek,
                                                      const Image& image,
                                                      const Configure& configure = {}) {
  MemoryStream memory(file);
  QUORInputStreamCallBacks callbacks = MemoryStream::InputCallbacks();
  if (canSeek) {
    callbacks.getPosition = nullptr;
  } else {
    callbacks.seek = nullptr;
  }
  ByteVector exif;
  const QUORError code = CodeOf([&] {
    const auto stream =
        Make(QUORLibCreateInputStream, QUORLibDestroyInputStream, &memory, callbacks);
    const auto options = Make(QUORLibCreateDecodeOptions, QUORLibDestroyDecodeOptions);
    if (configure) configure(options.get());
    const auto decoder = Make(QUORLibCreateDecoderForFormatType, QUORLibDestroyDecoder,
                              stream.get(), options.get(), eQUORFormatPNG);
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    Check(QUORDecoderGetEXIF_1_Data(decoder.get(), &data, &size));
    // Copied at once, as the pointer comes from the decoder and the decoder is gone when this
    // lambda ends.
    exif.assign(data, data + size);

    ByteVector pixels(image.bytes.size());
    void* buffer = pixels.data();
    Check(QUORDecoderFillPixelPartBuffers(decoder.get(), &buffer, 1, eQUORWholeImage));
    EXPECT_EQ(pixels, image.bytes);
    uint32_t more = 0;
    // A file without recorded chunks gets through this call. With one, the body has to be fetched
    // from its place, which takes both seeking and telling, so the code names the callback that is
    // not there.
    Check(QUORDecoderGetMetaDataBlobClientBuffer(decoder.get(), eQUORFormatPNG,
                                                 eQUORPngKeyChunkBody, 0, buffer, 1, &size, &more));
  });
  if (code != eQUORErrorNone) return code;
  return exif;
}

TEST(PngDecoder, ReadsStreamsThatCannotSeekOrTell) {
  const Image image = NoiseImage({20, 20}, 1);
  const ByteVector plain = WriteWithLibpng(image);
  const ByteVector leading =
      WithChunks(plain, "IDAT", {{"TeSt", ByteVector(20000)}, {"eXIf", kExif}});
  const ByteVector trailing = WithChunks(plain, "IEND", {{"eXIf", kExif}});
  const ByteVector listed =
      WithChunks(plain, "IDAT", {{"prVa", {0, 0x78, 0x9C, 3, 0, 0, 0, 0, 1}}});
  const Configure listing = [](DecodeOptions* options) {
    Check(QUORDecodeOptionsSetPrivateChunkNames(options, "prVa"));
    Check(QUORDecodeOptionsSetIntValue(options, eQUORFormatPNG, eQUORPngOptionChunkNameCount, 1));
  };
  using Outcome = std::variant<ByteVector, QUORError>;
  for (const bool canSeek : {false, true}) {
    SCOPED_TRACE(canSeek);
    // The block in front is found on the way, but the one behind the image data is not looked for.
    EXPECT_EQ(OverLimitedStream(leading, canSeek, image), Outcome(kExif));
    EXPECT_EQ(OverLimitedStream(trailing, canSeek, image), Outcome(ByteVector()));
    // A chunk is recorded where it stands, and its body is fetched from there.
    EXPECT_EQ(OverLimitedStream(listed, canSeek, image, listing),
              Outcome(canSeek ? eQUORErrorNoPositionCallback : eQUORErrorNoSeekCallback));
  }
}

TEST(PngDecoder, DamagedImageDataFailsTheFillAndEveryCallAfterIt) {
  // The search for EXIF steps over the image data, and leaves its damage to the fill.
  ByteVector flipped =
      WithChunks(WriteWithLibpng(NoiseImage({100, 100}, 3)), "IEND", {{"eXIf", kExif}});
  // Taken before the bit is flipped, so the two files have one kind of damage each. The pixels are
  // 30000 bytes of noise, which hardly shrink, so both positions lie inside the image data.
  const ByteVector cut(flipped.begin(), flipped.begin() + 10000);
  flipped[5000] ^= 1;
  for (const ByteVector& file : {flipped, cut}) {
    const Decoding decoding(file);
    EXPECT_EQ(decoding.Block(QUORDecoderGetEXIF_1_Data), file == cut ? ByteVector() : kExif);
    Image image = decoding.Allocate();
    void* buffer = image.bytes.data();
    // The fill that meets the damage reports it. From then on the decoder refuses another fill and
    // also the queries below, which ask for no pixels.
    for (const QUORError code : {eQUORErrorFailed, eQUORErrorInvalidState}) {
      EXPECT_EQ(QUORDecoderFillPixelPartBuffers(decoding, &buffer, 1, eQUORWholeImage), code);
    }
    EXPECT_EQ(CodeOf([&] { decoding.Size(); }), eQUORErrorInvalidState);
    uint32_t packing = 0, index = 0;
    EXPECT_EQ(QUORDecoderGetPackingInfo(decoding, &packing, nullptr), eQUORErrorInvalidState);
    EXPECT_EQ(QUORDecoderGetPaletteFullyTransparentValue(decoding, &index), eQUORErrorInvalidState);
  }
}

TEST(PngDecoder, AFileCutAnywhereGivesACode) {
  const ByteVector file =
      WithChunks(WriteWithLibpng(NoiseImage({5, 5}, 2)), "IEND", {{"tEXt", BytesOf({"a\0b", 3})}});
  constexpr size_t kLastCrc = 4;
  // The longest file tried still lacks five bytes, one more than the CRC of IEND, so a file that
  // lacks just that CRC is left out of the claim.
  for (size_t size = 1; size < file.size() - kLastCrc; ++size) {
    EXPECT_NE(CodeOf([&] { Decode({file.data(), size}); }), eQUORErrorNone) << size;
  }
}

TEST(PngDecoder, AClaimedChunkLengthCostsNoMemory) {
  const ByteVector plain = WriteWithLibpng(NoiseImage({5, 5}, 3));
  // Eight bytes of signature and 25 of IHDR come first, so this is the highest byte of the next
  // chunk's length. Setting it turns the length 2 into 0x7F000002, about 2 GB, of which the file
  // holds almost nothing.
  constexpr size_t kSecondChunk = 33;
  for (const char* name : {"tEXt", "zTXt", "iTXt", "sPLT", "eXIf", "iCCP", "teSt"}) {
    ByteVector file = WithChunks(plain, "IDAT", {{name, BytesOf("MM")}});
    file[kSecondChunk] = 0x7F;
    const AllocationWatch watch;
    EXPECT_EQ(CodeOf([&] { Decode(file); }), eQUORErrorFailed) << name;
    EXPECT_LT(watch.PeakBytes(), 1 << 20) << name;
  }
}

TEST(PngDecoder, ReportsEveryFailedAllocation) {
  const ByteVector file = WriteWithLibpng(NoiseImage({40, 40}, 4));
  const auto options = Make(QUORLibCreateDecodeOptions, QUORLibDestroyDecodeOptions);
  ByteVector pixels(40 * 40 * 4);
  void* buffer = pixels.data();
  // Lets a later allocation fail in each round, and repeats until a round gets by without a
  // failure. Stream, options and pixels are made before the watch, which leaves creating the
  // decoder and filling as the calls under test.
  for (size_t n = 0;; ++n) {
    MemoryStream memory(file);
    const auto stream = Make(QUORLibCreateInputStream, QUORLibDestroyInputStream, &memory,
                             MemoryStream::InputCallbacks());
    const AllocationWatch watch(n);
    const QUORError code = CodeOf([&] {
      const auto decoder =
          Make(QUORLibCreateDecoder, QUORLibDestroyDecoder, stream.get(), options.get());
      Check(QUORDecoderFillPixelPartBuffers(decoder.get(), &buffer, 1, eQUORWholeImage));
    });
    ASSERT_EQ(code, watch.HasFailed() ? eQUORErrorInsufficientMemory : eQUORErrorNone) << n;
    if (!watch.HasFailed()) break;
  }
}

}  // namespace
}  // namespace QUOR::Test
