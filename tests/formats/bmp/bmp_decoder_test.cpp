/*
 * Decodes bitmaps built in memory and compares them with pixels worked out independently, with
 * literal bytes, or with a second decoding by another route. Noise bitmaps cover the depths,
 * headers and options, while handwritten run-length data covers jumps, cut rows and early ends. A
 * decoder hands out its rows once, in the order of the file, so tests that need the pixels again
 * open a second decoding. Resized images are held against the whole image decoded first and
 * resized afterwards. The last tests cover refusals: bad headers, indices outside the palette and
 * files cut short.
 */
#include <gmock/gmock.h>

#include "support/bitmap_files.h"
#include "support/byte_builder.h"
#include "support/decode_wishes.h"
#include "support/decoding.h"
#include "support/raw_encoding.h"
#include "support/refusal.h"
#include "support/test_allocator.h"

namespace QUOR::Test {
namespace {

using testing::ElementsAre;
using Order = std::vector<uint32_t>;

// The odd width makes rows end inside a byte at 1 and 4 bits, and makes them need padding to four
// bytes at each depth but 32: at 24 bits, 63 bytes become 64.
constexpr QUORDimension kSize = {21, 25};

// The indices, or red, green, blue and the fourth channel, of a bottom-up bitmap without masks.
Image StoredPixels(const Dib& dib) {
  const uint32_t bits = dib.bitsPerPixel;
  // Dividing the data by the height gives the row length with its padding.
  const size_t rowBytes = dib.pixels.size() / kSize.height;
  Image image = Image::Blank(kSize, bits <= 8 ? 1 : 4);
  for (uint32_t y = 0; y < kSize.height; ++y) {
    for (uint32_t x = 0; x < kSize.width; ++x) {
      // The data starts with the bottom row, so y = 0 is read from the last of the 25 rows.
      const uint8_t* p = &dib.pixels[(kSize.height - 1 - y) * rowBytes + x * bits / 8];
      // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 reads byte 1 with a shift of
      // 8 - 4 - 12 % 8 = 0, the low half; x = 2 shifts by 4, the high half.
      if (bits <= 8) image.Set(x, y, 0, *p >> (8 - bits - x * bits % 8) & ((1 << bits) - 1));
      if (bits == 32) image.Set(x, y, 3, p[3]);
      for (uint32_t c = 0; bits > 8 && c < 3; ++c) {
        // Without masks, 16 bits hold five each of red, green and blue from bit 14 down, so c = 0
        // shifts by 10. Adding 15 before dividing by 31 rounds to nearest: 16 gives 4095 / 31 =
        // 132.
        const uint32_t fiveBits = (p[0] | p[1] << 8) >> (10 - 5 * c) & 31;
        image.Set(x, y, c, bits == 16 ? (fiveBits * 255 + 15) / 31 : p[2 - c]);
      }
    }
  }
  return image;
}

Image ExpectedPixels(const Dib& dib, uint32_t components, bool addedAlpha) {
  const Image stored = StoredPixels(dib);
  // A single component means indices, which need no palette.
  if (components == 1) return stored;
  Image image = Image::Blank(kSize, components);
  for (uint32_t i = 0; i < image.bytes.size(); ++i) {
    const uint32_t pixel = i / components, c = i % components;
    // The added alpha must be tested first: a palette entry has three bytes, so c = 3 would read
    // the red of the next entry. Paletted images with four components therefore need addedAlpha
    // set.
    image.bytes[i] = c == 3 && addedAlpha  ? DecodeWishes::kAlpha
                     : dib.palette.empty() ? stored.bytes[4 * pixel + c]
                                           : dib.palette[3 * stored.bytes[pixel] + c];
  }
  return image;
}

TEST(BmpDecoder, EveryDepthUnderEveryOptionWholeAndInBands) {
  const Order index = {0}, rgb = {0, 1, 2}, bgr = {2, 1, 0}, rgba = {0, 1, 2, 3},
              bgra = {2, 1, 0, 3};
  const struct {
    // Each case names the wishes and the component order expected from indexed, 24-bit, and 16 or
    // 32-bit files. Numbers 0 to 2 stand for red, green and blue, 3 for the fourth channel.
    DecodeWishes wishes;
    Order indexed, bits24, bits16And32;
  } cases[] = {
      {{}, index, bgr, bgra},
      {kWithoutAlpha, index, bgr, bgr},
      {{.depth = eQUORBitDepthOptionEightBits}, index, bgr, bgr},
      {{.depth = eQUORBitDepthOptionUnpacked}, index, bgr, bgr},
      {kWithColors, rgb, bgr, bgr},
      {{.color = eQUORColorSpaceOptionRGB}, rgb, rgb, rgb},
      {{.color = eQUORColorSpaceOptionBGR}, bgr, bgr, bgr},
      {kWithAddedAlpha, rgba, bgra, bgra},
      {{.color = eQUORColorSpaceOptionRGB, .transparency = eQUORTransparencyOptionAddAlpha},
       rgba,
       rgba,
       rgba},
      {{.color = eQUORColorSpaceOptionBGR, .transparency = eQUORTransparencyOptionAddAlpha},
       bgra,
       bgra,
       bgra}};
  for (const uint16_t bits : {1, 4, 8, 16, 24, 32}) {
    const Dib dib = NoiseDib(kSize, bits);
    const ByteVector file = BuildBmp(dib);
    for (const auto& row : cases) {
      SCOPED_TRACE(testing::Message() << bits << " bits, case " << &row - cases);
      const Order& order = bits <= 8 ? row.indexed : bits == 24 ? row.bits24 : row.bits16And32;
      const bool addedAlpha = row.wishes.transparency == eQUORTransparencyOptionAddAlpha;
      const Decoding bmp(file, row.wishes);
      const Image image = bmp.Fill();
      ASSERT_EQ(image.order, order);
      EXPECT_EQ(MaxDifference(image, ExpectedPixels(dib, image.componentCount, addedAlpha)), 0u);
      // A fresh decoding is needed because Fill has used up the rows of bmp. Four rows at a time
      // split the 25 into six full bands and one of a single row.
      EXPECT_EQ(Decoding(file, row.wishes).FillInBands(4 * image.rowBytes).bytes, image.bytes);

      // Indices that nobody asked to unpack keep the packing and row padding of the file. At 8
      // bits that is 24 * 25 = 600 bytes, whereas the eight-bit option gives 21 * 25 = 525 without
      // padding.
      const bool asStored = order == index && row.wishes.depth == eQUORBitDepthOptionNative;
      EXPECT_EQ(image.bitDepth, asStored ? bits : 8u);
      EXPECT_EQ(image.bytes.size(),
                asStored ? dib.pixels.size() : order.size() * kSize.width * kSize.height);
      EXPECT_EQ(bmp.Ask(QUORDecoderGetColorSpace),
                order == index ? eQUORColorSpaceIndexed : eQUORColorSpaceRGB);
      EXPECT_EQ(bmp.Ask(QUORDecoderGetTransparencyType), addedAlpha);
      EXPECT_EQ(bmp.Ask(QUORDecoderHasPalettedComponent), bits <= 8);
      EXPECT_EQ(bmp.Ask<uint8_t>(QUORDecoderGetSourceBitDepth), bits);
      // A fourth channel that comes from the file is reported as filler; only one added on request
      // counts as alpha.
      EXPECT_EQ(bmp.ComponentTypes().back(), order == index      ? eQUORComponentIndex
                                             : order.size() == 3 ? eQUORComponentColor
                                             : addedAlpha        ? eQUORComponentAlpha
                                                                 : eQUORComponentFiller);
    }
  }
}

TEST(BmpDecoder, PutsAlphaFirst) {
  for (const uint16_t bits : {4, 16, 24, 32}) {
    const Dib dib = NoiseDib(kSize, bits);
    const ByteVector file = BuildBmp(dib);
    const Decoding bmp(file, [](DecodeOptions* options) {
      // The usual wish for alpha is applied first, and the reversal then turns the whole order
      // round, alpha included.
      kWithAddedAlpha(options);
      Check(QUORDecodeOptionsSetComponentOrder(options, eQUORComponentOrderReversed, 1));
    });
    const Image image = bmp.Fill();
    EXPECT_THAT(image.order, ElementsAre(3, 2, 1, 0));
    EXPECT_EQ(MaxDifference(image, ExpectedPixels(dib, 4, true)), 0u);
    EXPECT_EQ(bmp.ComponentTypes()[0], eQUORComponentAlpha);
    // Color 0, red, is now the last component, at position 3.
    EXPECT_EQ(bmp.Ask(QUORDecoderGetColorInfo, 0), 3u);
  }
}

// The option overrides the wishes: 16 bits give three components even when alpha is asked for, and
// 32 bits give four even when only colors are.
TEST(BmpDecoder, ItsOwnOptionFixesTheComponentsByDepth) {
  for (const DecodeWishes& wishes : {DecodeWishes{}, kWithColors, kWithAddedAlpha}) {
    for (const uint16_t bits : {16, 32}) {
      const Image image = Decode(BuildBmp(NoiseDib(kSize, bits)), [&](DecodeOptions* options) {
        wishes(options);
        Check(QUORDecodeOptionsSetIntValue(options, eQUORFormatBMP, eQUORBmpOptionComponentsByDepth,
                                           1));
      });
      EXPECT_EQ(image.componentCount, bits == 16 ? 3u : 4u);
    }
  }
}

// Red takes all 32 bits, green ten, blue two bits with a gap between them, and the fourth channel
// none. Each value is scaled by its mask: in the second pixel blue is 4 of 5, so 4 * 255 / 5 =
// 204, and green is 512 of 1023, which rounds to 128. A channel with an empty mask reads 0.
TEST(BmpDecoder, ScalesMasksOfAnyWidthAndShape) {
  const Dib dib = {.headerSize = 56,
                   .width = 2,
                   .bitsPerPixel = 32,
                   .compression = kDibBitFields,
                   .masks = {0xFFFFFFFF, 0x000003FF, 0x00050000, 0},
                   .pixels = ByteBuilder().LE(4, 0xFFFFFFFF).LE(4, 0x80040200).bytes};
  EXPECT_THAT(Decode(BuildBmp(dib)).bytes, ElementsAre(255, 255, 255, 0, 204, 128, 128, 0));
}

TEST(BmpDecoder, FindsPaletteAndResolutionBehindEveryHeader) {
  for (const uint32_t headerSize : {0, 12, 40, 52, 56, 124}) {
    Dib dib = NoiseDib(kSize, 4);
    dib.headerSize = headerSize;
    const ByteVector file = BuildBmp(dib);
    const Decoding bmp(file);
    const PaletteInfo palette = bmp.Palette();
    const auto* entries = static_cast<const uint8_t*>(palette.entries);
    EXPECT_EQ(ByteVector(entries, entries + 3 * palette.entryCount), dib.palette);

    uint32_t unit = 0;
    double x = 0, y = 0;
    const uint32_t present = bmp.Ask(QUORDecoderGetImageResolution, &unit, &x, &y);
    // The 12-byte header has no resolution fields, so the decoder answers 72 per inch and returns
    // 0 to say that the file gave none.
    EXPECT_EQ(std::tuple(unit, x, y, present),
              headerSize == 12 ? std::tuple(eQUORResolutionPerInch, 72, 72, 0u)
                               : std::tuple(eQUORResolutionPerMetre, 2835, 3780, 1u));
  }
}

// A host's table has room for the 256 entries that an index can name, and is told of no more.
TEST(BmpDecoder, ReadsPastATableLongerThanAnyIndexAndReportsWhatIndicesName) {
  Dib dib = NoiseDib(kSize, 8);
  const Image expected = Decode(BuildBmp(dib), kWithColors);
  // The palette is kept before it grows, as this is the part that the decoder has to report.
  const ByteVector named = dib.palette;
  dib.colorsUsed = 300;
  // The surplus entries are filled with 7 in each byte. They must neither appear in the reported
  // palette nor shift the pixels.
  dib.palette.resize(3 * dib.colorsUsed, 7);
  const ByteVector file = BuildBmp(dib);
  const Decoding bmp(file, kWithColors);
  const PaletteInfo palette = bmp.Palette();
  const auto* entries = static_cast<const uint8_t*>(palette.entries);
  EXPECT_EQ(ByteVector(entries, entries + 3 * palette.entryCount), named);
  EXPECT_EQ(bmp.Fill().bytes, expected.bytes);
}

TEST(BmpDecoder, DecodesRunLengths) {
  // In the first case the run of ten 7s stops at four. In the second row three 1s leave one
  // column, so the literal of five gives only its 2, its pad byte 99 is passed over, and the run
  // of 9 finds no room. The third row is never written and stays 0.
  const struct {
    uint16_t bits;
    ByteVector data;
    ByteVector rows;  // Of a top-down image of 4 x 3.
  } cases[] = {       // Runs and literals are cut at the row's end, and literals padded.
               {8,
                {10, 7, 0, 0, 3, 1, 0, 5, 2, 3, 4, 5, 6, 99, 1, 9, 0, 0, 0, 1},
                {7, 7, 7, 7, 1, 1, 1, 2, 0, 0, 0, 0}},
               {8, {1, 5, 0, 2, 2, 2, 1, 6, 0, 0}, {5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6}},
               // A delta within its row does not indent the next.
               {8, {0, 2, 2, 0, 1, 5, 0, 0, 1, 6, 0, 1}, {0, 0, 5, 0, 6, 0, 0, 0, 0, 0, 0, 0}},
               {4,
                {3, 0x12, 0, 0, 0, 5, 0x34, 0x56, 0x70, 99, 0, 0, 0, 3, 0x89, 0xA0, 0, 1},
                {1, 2, 1, 0, 3, 4, 5, 6, 8, 9, 10, 0}}};
  for (const auto& row : cases) {
    Dib dib = NoiseDib({4, 3}, row.bits);
    // A negative height marks a top-down image, so the expected rows read in the order of the
    // data.
    dib.height = -3;
    dib.compression = row.bits == 8 ? kDibRle8 : kDibRle4;
    dib.pixels = row.data;
    const ByteVector file = BuildBmp(dib);
    // Run-length data is delivered as one byte an index at 4 bits too, so both depths compare with
    // the same kind of list.
    EXPECT_EQ(Decode(file).bytes, row.rows);
    const Image colors = Decode(file, kWithAddedAlpha);
    for (uint32_t i = 0; i < row.rows.size(); ++i) {
      EXPECT_EQ(colors.bytes[4 * i], dib.palette[3 * row.rows[i]]);
      EXPECT_EQ(colors.bytes[4 * i + 3], DecodeWishes::kAlpha);
    }
  }
}

// Only the bottom row has data before the end marker. Rows of three indices take four bytes, so a
// buffer of 8 holds two: the blank row above comes first, then the 9s. No further band follows,
// although 18 rows of the image remain.
TEST(BmpDecoder, TheEndOfTheBitmapEndsTheBands) {
  Dib dib = NoiseDib({3, 20}, 8);
  dib.compression = kDibRle8;
  dib.pixels = {3, 9, 0, 1};
  const ByteVector file = BuildBmp(dib);
  const Decoding bmp(file);
  Check(QUORDecoderSetMaxTileBufferSize(bmp, 8));
  EXPECT_THAT(bmp.Fill().bytes, ElementsAre(0, 0, 0, 0, 9, 9, 9, 0));
  EXPECT_FALSE(bmp.Ask(QUORDecoderDecodeNextTile));
}

TEST(BmpDecoder, BandsComeInTheOrderOfTheFile) {
  for (const int sign : {1, -1}) {
    Dib dib = NoiseDib(kSize, 24);
    dib.height *= sign;
    const ByteVector file = BuildBmp(dib);
    const Decoding bmp(file);
    constexpr int kRowBytes = 3 * kSize.width;
    // The five spare bytes do not make a row, so a band has ten.
    Check(QUORDecoderSetMaxTileBufferSize(bmp, 10 * kRowBytes + 5));
    // Less than one row and a negative size are refused, and neither refusal disturbs the ten rows
    // set before.
    EXPECT_EQ(QUORDecoderSetMaxTileBufferSize(bmp, kRowBytes - 1), eQUORErrorEndOfData);
    EXPECT_EQ(QUORDecoderSetMaxTileBufferSize(bmp, -kRowBytes), eQUORErrorFailed);

    std::vector<uint32_t> tops;
    // The first band is ready without a call to QUORDecoderDecodeNextTile; each call that returns
    // nonzero moves on to another.
    do {
      QUORDimension size;
      tops.push_back(bmp.Ask<QUORPoint>(QUORDecoderGetTileInfo, &size).y);
      EXPECT_EQ(bmp.Fill().size, size);
    } while (bmp.Ask(QUORDecoderDecodeNextTile));
    // Bottom-up files deliver rows 15 to 24 first, then 5 to 14, and the short band at the top
    // last. Within a band the rows still run downwards, so its top is its smallest y.
    EXPECT_EQ(tops, sign > 0 ? Order({15, 5, 0}) : Order({0, 10, 20}));
    EXPECT_EQ(CodeOf([&] { bmp.Fill(); }), eQUORErrorRowOutOfRange);
  }
}

TEST(BmpDecoder, ResamplesColorsNeverIndices) {
  constexpr QUORDimension kTarget = {13, 31};
  for (const uint16_t bits : {1, 8, 24, 32}) {
    const ByteVector file = BuildBmp(NoiseDib(kSize, bits));
    const Decoding bmp(file, [&](DecodeOptions* options) {
      Check(QUORDecodeOptionsSetImageResampling(options, eQUORResamplingBicubic, kTarget));
    });
    // A resized image is not split into bands: 1000 bytes would hold 25 rows of 13 colors, yet the
    // size is refused because the whole needs at least 13 * 31 * 3 = 1209.
    EXPECT_EQ(QUORDecoderSetMaxTileBufferSize(bmp, 1000), eQUORErrorEndOfData);
    EXPECT_EQ(bmp.Ask(QUORDecoderGetColorSpace), eQUORColorSpaceRGB);
    // Mixing neighbouring indices would name unrelated colors, so paletted files are turned into
    // colors before resizing, without being asked.
    const Image whole = Decode(file, bits <= 8 ? kWithColors : DecodeWishes{});
    EXPECT_EQ(bmp.Fill().bytes, EncodeRaw(whole, {eQUORResamplingBicubic, kTarget}));
  }
}

// Each pixel a run of one, and every fifth row a literal, with a jump over two rows in the middle.
ByteVector RunLengthData(const Image& indices, uint16_t bits) {
  const QUORDimension size = indices.size;
  ByteVector data;
  for (uint32_t row = 0; row < size.height; ++row) {
    const uint32_t y = size.height - 1 - row;
    // The jump takes the place of the row's data and of its end marker, so the pixels that follow
    // start three columns in and are cut at the row's end. The test compares two decodings of this
    // same data, so the picture need not equal indices.
    if (row == size.height / 2) {
      data.insert(data.end(), {0, 2, 3, 2});  // Three columns on, two rows up.
      row += 2;
      continue;
    }
    if (row % 5 == 4) {
      // A count of 0, 1 or 2 after the zero would mean end of row, end of bitmap or jump, so a
      // literal needs a width from 3 to 255.
      data.insert(data.end(), {0, static_cast<uint8_t>(size.width)});
      for (uint32_t x = 0; x < size.width; x += 8 / bits) {
        // At 4 bits two pixels share a byte. The last of 21 has no neighbour, and the lower half
        // is then 0.
        const uint32_t next = x + 1 < size.width ? indices.At(x + 1, y, 0) : 0;
        data.push_back(static_cast<uint8_t>(bits == 8 ? indices.At(x, y, 0)
                                                      : indices.At(x, y, 0) << 4 | next));
      }
      // Literals are padded to an even length. Everything written before has an even length as
      // well, so the size of the whole data tells: at 4 bits, 21 pixels take 11 bytes and one pad
      // byte.
      if (data.size() % 2 != 0) data.push_back(0);
    } else {
      for (uint32_t x = 0; x < size.width; ++x) {
        const uint8_t value = indices.At(x, y, 0);
        // A run at 4 bits takes its first pixel from the high half of the byte.
        data.insert(data.end(), {1, static_cast<uint8_t>(bits == 8 ? value : value << 4)});
      }
    }
    data.insert(data.end(), {0, 0});
  }
  data.insert(data.end(), {0, 1});
  return data;
}

// A resized bottom-up image comes from the rows that the host's stream can reach from the top.
// Run lengths without a position to go back to are gathered whole first.
TEST(BmpDecoder, ResamplesEveryKindOfRowsInOrder) {
  constexpr QUORDimension kTarget = {9, 40};
  for (const uint32_t compression : {kDibRgb, kDibRle8, kDibRle4}) {
    for (const int sign : {1, -1}) {
      Dib dib = NoiseDib(kSize, compression == kDibRle4 ? 4 : 8);
      if (compression != kDibRgb) {
        // The indices have to be read while dib is still uncompressed, because its pixels are
        // replaced next.
        const Image indices = Decode(BuildBmp(dib));
        dib.compression = compression;
        dib.pixels = RunLengthData(indices, dib.bitsPerPixel);
      }
      dib.height *= sign;
      const ByteVector file = BuildBmp(dib);
      const ByteVector expected =
          EncodeRaw(Decode(file, kWithColors), {eQUORResamplingBicubic, kTarget});
      for (const bool tells : {true, false}) {
        SCOPED_TRACE(testing::Message() << compression << ", " << sign << ", " << tells);
        // The decoder is put together by hand here so that the stream can lack its position
        // callback.
        MemoryStream memory(file);
        QUORInputStreamCallBacks callbacks = MemoryStream::InputCallbacks();
        if (!tells) callbacks.getPosition = nullptr;
        const auto input =
            Make(QUORLibCreateInputStreamUncached, QUORLibDestroyInputStream, &memory, callbacks);
        const auto options = Make(QUORLibCreateDecodeOptions, QUORLibDestroyDecodeOptions);
        Check(QUORDecodeOptionsSetImageResampling(options.get(), eQUORResamplingBicubic, kTarget));
        const auto bmp =
            Make(QUORLibCreateDecoder, QUORLibDestroyDecoder, input.get(), options.get());
        ByteVector pixels(expected.size());
        void* buffer = pixels.data();
        Check(QUORDecoderFillPixelPartBuffers(bmp.get(), &buffer, 1, eQUORWholeImage));
        EXPECT_EQ(pixels, expected);
        // The resized image too can be fetched only once.
        EXPECT_EQ(QUORDecoderFillPixelPartBuffers(bmp.get(), &buffer, 1, eQUORWholeImage),
                  eQUORErrorRowOutOfRange);
      }
    }
  }
}

// A strong reduction of long rows sums them as they come, and adds the rows that jumps and the end
// of the bitmap leave blank at once: to the same bits as the whole image resized.
TEST(BmpDecoder, ResamplesBlankRowsAsTheWholeImage) {
  constexpr QUORDimension kImage = {1500, 8000}, kTarget = {9, 16};
  ByteVector data;
  for (uint8_t block = 0; block < 150; ++block) {
    // Each block is a run of 200, a run of 3 and a jump of 17 columns and 1 to 60 rows. The 150
    // jumps add up to 1830 + 1830 + 465 = 4125 rows, which leaves nearly half of the 8000 to the
    // end marker.
    data.insert(data.end(), {200, block, 3, static_cast<uint8_t>(block + 1)});
    data.insert(data.end(), {0, 2, 17, static_cast<uint8_t>(1 + block % 60)});
  }
  data.insert(data.end(), {0, 1});
  for (const int sign : {1, -1}) {
    SCOPED_TRACE(sign);
    // The one-pixel bitmap supplies the palette and the other fields; size and data are replaced
    // below.
    Dib dib = NoiseDib({1, 1}, 8);
    dib.width = static_cast<int32_t>(kImage.width);
    dib.height = sign * static_cast<int32_t>(kImage.height);
    dib.compression = kDibRle8;
    dib.pixels = data;
    const ByteVector file = BuildBmp(dib);
    const Decoding bmp(file, [&](DecodeOptions* options) {
      Check(QUORDecodeOptionsSetImageResampling(options, eQUORResamplingLanczos, kTarget));
    });
    EXPECT_EQ(bmp.Fill().bytes,
              EncodeRaw(Decode(file, kWithColors), {eQUORResamplingLanczos, kTarget}));
  }
}

TEST(BmpDecoder, RefusesHeadersCheaply) {
  // Each refusal is named by the function that holds its check, so that none passes for another.
  const struct {
    // Fields that a case leaves out keep the defaults of Dib, so a case spells out only what
    // matters to its refusal.
    Dib dib;
    QUORError code;
    std::string_view check;
  } cases[] = {
      {{.headerSize = 16}, eQUORErrorInvalidHeader, "ReadInfoHeader"},
      {{.headerSize = 12, .bitsPerPixel = 16}, eQUORErrorUnsupportedBitDepth, "ReadCoreHeader"},
      {{.bitsPerPixel = 2, .colorsUsed = 4}, eQUORErrorUnsupportedBitDepth, "DibFormat::DibFormat"},
      {{.bitsPerPixel = 4, .compression = kDibRle8},
       eQUORErrorUnsupportedCompression,
       "ReadInfoHeader"},
      {{.compression = kDibBitFields}, eQUORErrorUnsupportedCompression, "ReadInfoHeader"},
      {{.bitsPerPixel = 8, .colorsUsed = UINT32_MAX}, eQUORErrorEndOfData, "ReadColorTable"},
      {{.width = -1}, eQUORErrorInvalidDimensions, "CheckedDibSize"},
      {{.width = INT32_MAX}, eQUORErrorInvalidDimensions, "CheckedDibSize"},
      {{.width = 500000000}, eQUORErrorInvalidDimensions, "CheckMaxDimensions"},
      {{.height = 0}, eQUORErrorInvalidDimensions, "CheckedDibSize"},
      {{.height = INT32_MIN}, eQUORErrorInvalidDimensions, "CheckedDibSize"}};
  // The watch spans all cases. Sizes claimed by a header, such as UINT32_MAX colors, must be
  // refused before memory is taken for them, or the peak would pass the 1 MiB allowed below.
  const AllocationWatch watch;
  for (const auto& [dib, code, check] : cases) {
    const ByteVector file = BuildBmp(dib);
    const Refusal refusal = RefusalIn([&] { CodeOfDecodingAll(file); });
    EXPECT_EQ(refusal.code, code) << check;
    EXPECT_THAT(std::string(refusal.function), testing::HasSubstr(std::string(check)));
  }
  EXPECT_LT(watch.PeakBytes(), 1u << 20);
  EXPECT_EQ(CodeOfDecodingAll(SampleBmpFiles()[0], kInPlanes), eQUORErrorUnsupportedDecodeOptions);
}

TEST(BmpDecoder, AnIndexOutsideThePaletteFailsForGood) {
  Dib dib = NoiseDib({1, 3}, 8);
  dib.colorsUsed = 16;
  // With 16 palette entries, 15 is the last valid index and 16 the first invalid one. Each value
  // fills one padded row of four bytes, so the bad index lies in the second row.
  dib.pixels = ByteBuilder().LE(4, 15).LE(4, 16).Zeros(40).bytes;
  const ByteVector file = BuildBmp(dib);
  // Delivered as indices the file decodes, since no color is looked up.
  EXPECT_EQ(CodeOfDecodingAll(file), eQUORErrorNone);
  const Decoding bmp(file, kWithColors);
  // The second attempt must fail too, rather than go on with the valid row after the bad one.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(CodeOf([&] { bmp.Fill(); }), eQUORErrorInvalidValue);
}

TEST(BmpDecoder, EveryCutGivesEndOfData) {
  for (const ByteVector& file : SampleBmpFiles()) {
    EXPECT_EQ(CodeOfDecodingAll(file), eQUORErrorNone);
    // Cuts start after the two bytes of the signature BM. Losing just the last byte must be
    // noticed as well, so the samples may not end in surplus bytes.
    for (size_t size = 2; size < file.size(); ++size) {
      ASSERT_EQ(CodeOfDecodingAll({file.data(), size}), eQUORErrorEndOfData) << size;
    }
  }
}

}  // namespace
}  // namespace QUOR::Test
