/*
 * Builds icons and cursors from noise bitmaps and PNGs, decodes them, and judges the pixels by the
 * BMP and PNG decoders, libpng, Pillow or the stored bytes themselves. A bitmap entry is a DIB
 * followed by a one-bit mask, both stored from the bottom row up, so Flipped brings them into the
 * order in which the decoder delivers rows. NoiseEntry and Flipped both work on pictures of kSize.
 */
#include <gmock/gmock.h>

#include <map>

#include "support/bitmap_files.h"
#include "support/byte_builder.h"
#include "support/decode_wishes.h"
#include "support/decoding.h"
#include "support/files.h"
#include "support/libpng_judge.h"

namespace QUOR::Test {
namespace {

// At a width of 37 the rows need padding to reach a multiple of 4 bytes at each tested depth below
// 32 bits; at 24 bits, 111 bytes become 112.
constexpr QUORDimension kSize = {37, 5};

ByteVector Flipped(const ByteVector& rows) {
  // The row length, padding included, comes from dividing by kSize.height, so the rows must be
  // those of a kSize picture: a mask of 40 bytes has 8 in a row.
  const size_t rowBytes = rows.size() / kSize.height;
  ByteBuilder out;
  for (size_t y = kSize.height; y-- > 0;) out.Add({&rows[y * rowBytes], rowBytes});
  return out.bytes;
}

ByteVector NoiseEntry(uint16_t bits) {
  return BuildIconBitmap(NoiseDib(kSize, bits), NoiseIconMask(kSize));
}

// Some of the pictures have lost the colour of their transparent pixels.
ByteVector Visible(Image rgba) {
  for (size_t i = 0; i < rgba.bytes.size(); i += 4) {
    if (rgba.bytes[i + 3] == 0) std::fill_n(&rgba.bytes[i], 3, 0);
  }
  return rgba.bytes;
}

TEST(IconCorpus, GivesTheExpectedPictures) {
  QUOR_SKIP_WITHOUT_CORPUS();
  // The pictures show the best entry, which mostly is the first.
  const std::map<std::string, int> bestEntries = {{"multiple_entries_with_different_bit_depth", 5}};
  for (const Path& picture : CorpusFiles("ico/expected", ".png")) {
    SCOPED_TRACE(picture);
    // Taking one extension off "name.ico.png" leaves the icon's file name. Taking off a second
    // one, further down, gives the key into bestEntries.
    const ByteVector file = ReadFile(CorpusPath("ico") / picture.stem());
    const auto inRgba = [](DecodeOptions* options) {
      Check(QUORDecodeOptionsSetColorSpace(options, eQUORColorSpaceOptionRGB));
      Check(QUORDecodeOptionsSetTransparency(options, eQUORTransparencyOptionAddAlpha, 255));
    };
    EXPECT_EQ(CodeOfDecodingAll(file, inRgba), eQUORErrorNone);
    const Decoding icon(file, inRgba);
    const auto best = bestEntries.find(picture.stem().stem());
    // Five steps lead from the first entry to the sixth. A picture that the map does not name is
    // compared with the first entry.
    for (int i = 0; best != bestEntries.end() && i < best->second; ++i) icon.NextImage();
    EXPECT_EQ(Visible(icon.Fill()),
              Visible(ReadWithLibpng(ReadFile(picture), LibpngPixels::kRgba8)));
  }
  // Every file reads to its end but the cut one: the broken one has only a wrong size in its
  // directory, which we do not go by.
  for (const std::string folder : {"ico", "ico/broken"}) {
    for (const Path& path : CorpusFiles(folder, ".ico")) {
      const bool cut = path.stem() == "truncated_mask_32bpp";
      EXPECT_EQ(CodeOfDecodingAll(ReadFile(path)), cut ? eQUORErrorEndOfData : eQUORErrorNone)
          << path;
    }
  }
}

// The BMP decoder has been judged on these rows already.
TEST(IconDecoder, ConvertsBitmapsOfEveryDepth) {
  Image mask = Image::Blank(kSize, 1, 1);
  mask.bytes = Flipped(NoiseIconMask(kSize));
  // The 37 one-bit pixels fill 5 bytes, but the stored rows are padded to 8, so the row length has
  // to change along with the bytes.
  mask.rowBytes = mask.bytes.size() / kSize.height;
  for (const uint16_t bits : {1, 4, 8, 16, 24, 32}) {
    SCOPED_TRACE(bits);
    // At 32 bits the fourth byte of a pixel counts as its alpha, so the expected picture starts
    // from a plain decode, which keeps that byte. The other depths start with an added alpha.
    Image expected =
        Decode(BuildBmp(NoiseDib(kSize, bits)), bits == 32 ? DecodeWishes{} : kWithAddedAlpha);
    for (uint32_t y = 0; y < kSize.height; ++y) {
      for (uint32_t x = 0; x < kSize.width; ++x) {
        // A set mask bit makes the pixel transparent but leaves its colour as it is.
        if (mask.At(x, y, 0)) expected.Set(x, y, 3, 0);
      }
    }
    const ByteVector file = BuildIcon({NoiseEntry(bits)});
    const Decoding icon(file, kWithAddedAlpha);
    EXPECT_EQ(icon.Ask(QUORDecoderGetTransparencyType), eQUORTransparencyAlpha);
    // The second round shows that a bitmap entry can be filled again.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(icon.Fill().bytes, expected.Picked({0, 1, 2, 3}).bytes);

    const Image opaque = Decode(file, kWithoutAlpha);
    EXPECT_EQ(MaxDifference(opaque, expected.Picked({0, 1, 2})), 0u);
    // The 37 pixels take 111 bytes, and one zero byte pads the row to 112.
    EXPECT_EQ(opaque.rowBytes, 3 * kSize.width + 1);
    EXPECT_EQ(opaque.bytes.back(), 0);
  }
}

// Without wishes the colours come as stored, in the order blue, green, red, with the mask as a
// second part. The fourth byte at 32 bits is then reported as a filler, since the mask part is the
// alpha. Pixels of 16 bits have 5 bits for each colour.
TEST(IconDecoder, DescribesNativeRowsAsTheyAreStored) {
  constexpr auto kColor = eQUORComponentColor, kMask = eQUORComponentAlpha;
  const struct {
    uint16_t bits;
    uint32_t depth;
    std::vector<uint32_t> order;
    std::vector<QUORComponentType> types;
  } cases[] = {{1, 1, {0}, {eQUORComponentIndex, kMask}},
               {8, 8, {0}, {eQUORComponentIndex, kMask}},
               {16, 5, {2, 1, 0}, {kColor, kColor, kColor, kMask}},
               {24, 8, {2, 1, 0}, {kColor, kColor, kColor, kMask}},
               {32, 8, {2, 1, 0, 3}, {kColor, kColor, kColor, eQUORComponentFiller, kMask}}};
  for (const auto& row : cases) {
    const ByteVector file = BuildIcon({NoiseEntry(row.bits)});
    const Decoding icon(file);
    const std::vector<Image> parts = icon.FillParts();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].bytes, Flipped(NoiseDib(kSize, row.bits).pixels));
    EXPECT_EQ(parts[1].bytes, Flipped(NoiseIconMask(kSize)));
    EXPECT_EQ(parts[0].bitsPerPixel, row.bits);
    EXPECT_EQ(parts[0].bitDepth, row.depth);
    EXPECT_EQ(parts[0].order, row.order);
    EXPECT_EQ(icon.ComponentTypes(), row.types);

    const bool indexed = row.bits <= 8;
    uint32_t packing = 0;
    icon.Ask(QUORDecoderGetPackingInfo, &packing);
    EXPECT_EQ(packing, indexed ? eQUORPackingPlanar : eQUORPackingColorsAndMask);
    EXPECT_EQ(icon.Ask(QUORDecoderGetColorSpace),
              indexed ? eQUORColorSpaceIndexed : eQUORColorSpaceRGB);
    EXPECT_EQ(CodeOf([&] { icon.Palette(); }), indexed ? eQUORErrorNone : eQUORErrorNoPalette);
  }
}

// A table before the colours of a deeper bitmap names no pixel, and one of 300 entries names more
// than any index can, or a host's table has room for. Pillow, too, reads colours and no palette
// from the first.
TEST(IconDecoder, ReportsAPaletteOfIndicesAloneAndOfAtMost256Entries) {
  Dib deep = NoiseDib(kSize, 24);
  // These two entries lie between the header and the pixels, so the decoder has to step over them
  // although it reports no palette.
  deep.colorsUsed = 2;
  deep.palette = {1, 2, 3, 4, 5, 6};
  constexpr QUORDimension kSmall = {6, 3};
  Dib wide = NoiseDib(kSmall, 8);
  // The real entries are saved before the table is stretched to 300. The added ones, filled with
  // 7s, must not show up in the reported palette.
  const ByteVector named = wide.palette;
  wide.colorsUsed = 300;
  wide.palette.resize(3 * wide.colorsUsed, 7);
  const ByteVector deepEntry = BuildIconBitmap(deep, NoiseIconMask(kSize));
  const ByteVector file = BuildIcon({deepEntry, BuildIconBitmap(wide, NoiseIconMask(kSmall))});

  const Decoding icon(file);
  EXPECT_EQ(icon.Ask(QUORDecoderGetColorSpace), eQUORColorSpaceRGB);
  EXPECT_EQ(CodeOf([&] { icon.Palette(); }), eQUORErrorNoPalette);
  ASSERT_TRUE(icon.NextImage());
  const PaletteInfo palette = icon.Palette();
  const auto* entries = static_cast<const uint8_t*>(palette.entries);
  EXPECT_EQ(ByteVector(entries, entries + 3 * palette.entryCount), named);

  const TemporaryFolder folder;
  // Pillow refuses a table of 300 entries.
  WriteFile(folder / "a.ico", BuildIcon({deepEntry}));
  const ToolResult pillow = RunPillow(folder,
                                      "from PIL import Image\n"
                                      "icon = Image.open('a.ico')\n"
                                      "icon.load()\n"
                                      "print(icon.mode, icon.palette)\n");
  ASSERT_TRUE(pillow.succeeded) << pillow.output;
  EXPECT_THAT(pillow.output, testing::EndsWith("RGBA None\n"));
}

TEST(IconDecoder, BelievesALongerHeaderOnlyIfTheEntryHasRoomForIt) {
  const Image expected = Decode(BuildIcon({NoiseEntry(4)}), kWithColors);
  Dib version5 = NoiseDib(kSize, 4);
  version5.headerSize = 124;
  // The first entry is built with a header of 124 bytes; the second merely has that number written
  // over its 40-byte header. Believing it would place the palette and the pixels 84 bytes too
  // late. Both must give the picture of the plain entry.
  for (const ByteVector& entry :
       {BuildIconBitmap(version5, NoiseIconMask(kSize)), Patched(NoiseEntry(4), 0, {124})}) {
    EXPECT_EQ(Decode(BuildIcon({entry}), kWithColors).bytes, expected.bytes);
  }
}

TEST(IconDecoder, WalksBitmapsAndPngsAndPastADamagedEntry) {
  const Image picture = NoiseImage({9, 11}, 3);
  const ByteVector file = BuildIcon(
      {NoiseEntry(32), BuildIconBitmap({.height = 0}, {}), WriteWithLibpng(picture)}, true);
  const Decoding cursor(file);
  EXPECT_EQ(cursor.Size(), kSize);
  // The bitmap entry refuses a tile limit, while the PNG entry further on is delivered in bands.
  EXPECT_EQ(QUORDecoderSetMaxTileBufferSize(cursor, 1000), eQUORErrorEndOfData);
  // The step onto the entry of height 0 reports the error but still counts as taken: there is
  // nothing to fill, and the next step reaches the PNG.
  EXPECT_EQ(CodeOf([&] { cursor.NextImage(); }), eQUORErrorInvalidDimensions);
  EXPECT_EQ(CodeOf([&] { cursor.Fill(); }), eQUORErrorInvalidState);
  ASSERT_TRUE(cursor.NextImage());
  EXPECT_EQ(cursor.Ask(QUORDecoderGetFormatType), eQUORFormatCUR);
  EXPECT_EQ(cursor.FillInBands(100).bytes, picture.bytes);
  EXPECT_FALSE(cursor.NextImage());
}

TEST(IconDecoder, TurnsAPngEntryOnce) {
  const ByteVector png = WriteWithLibpng(NoiseImage({9, 11}, 4));
  constexpr DecodeWishes kTurned = {.orientation = eQUOROrientationRotateClockwise};
  const Image image = Decode(BuildIcon({png}), kTurned);
  // Were the turn carried out both for the PNG and again for the icon, the size would be back at 9
  // x 11.
  EXPECT_EQ(image.size, QUORDimension(11, 9));
  EXPECT_EQ(image.bytes, Decode(png, kTurned).bytes);
}

// Pillow writes 32-bit entries without a mask, and reads their alpha as it stands.
TEST(IconDecoder, ReadsPillowsEntriesThatHaveNoMask) {
  const TemporaryFolder folder;
  const Image large = NoiseImage(kSize, 4);
  const Image small = NoiseImage({6, 3}, 4, 8, 2);
  WriteFile(folder / "large.rgba", large.bytes);
  WriteFile(folder / "small.rgba", small.bytes);
  const std::string script =
      "from PIL import Image\n"
      "def raw(name, size): return Image.frombytes('RGBA', size, open(name, 'rb').read())\n"
      "large, small = raw('large.rgba', (37, 5)), raw('small.rgba', (6, 3))\n"
      "large.save('a.ico', sizes=[(6, 3), (37, 5)], bitmap_format='bmp', append_images=[small])\n"
      "for size in ((6, 3), (37, 5)):\n"
      "  icon = Image.open('a.ico'); icon.size = size\n"
      "  open('%dx%d.rgba' % size, 'wb').write(icon.convert('RGBA').tobytes())\n";
  WriteFile(folder / "write.py", {reinterpret_cast<const uint8_t*>(script.data()), script.size()});
  const ToolResult written =
      RunTool("cd " + (folder / "").string() + " && /usr/bin/python3 write.py");
  ASSERT_TRUE(written.succeeded) << written.output;
  // Pillow must first read its own file back unchanged, or the comparisons below would say nothing
  // about the decoder.
  ASSERT_EQ(ReadFile(folder / "6x3.rgba"), small.bytes);
  ASSERT_EQ(ReadFile(folder / "37x5.rgba"), large.bytes);

  const ByteVector file = ReadFile(folder / "a.ico");
  const Decoding icon(file, kWithAddedAlpha);
  EXPECT_EQ(icon.Fill().bytes, small.bytes);
  ASSERT_TRUE(icon.NextImage());
  EXPECT_EQ(icon.Fill().bytes, large.bytes);

  // Natively, the missing mask is a clear one.
  const std::vector<Image> parts = Decoding(file).FillParts();
  // The fourth byte still holds Pillow's alpha here. In the mask a zero bit hides nothing, so
  // zeros throughout stand for no mask.
  EXPECT_EQ(parts[0].Picked({0, 1, 2, 3}).bytes, small.bytes);
  EXPECT_EQ(parts[1].bytes, ByteVector(parts[1].bytes.size(), 0));
  // A file that ends before the colours do is still cut.
  EXPECT_EQ(CodeOfDecodingAll({file.data(), file.size() - 1}), eQUORErrorEndOfData);
}

TEST(IconDecoder, DamagedFilesGiveTheirCodes) {
  const auto withEntries = [](size_t count) {
    return BuildIcon(std::vector(count, BuildIconBitmap(NoiseDib({1, 1}, 24), ByteVector(4))));
  };
  const auto of = [](const Dib& dib) { return BuildIcon({BuildIconBitmap(dib, ByteVector(4))}); };
  // A directory may hold 255 entries, but neither none nor 256. A table of UINT32_MAX colours is
  // far larger than the file and must end as missing data. In the last case the first pixel has
  // index 1 while the table's one entry has index 0, which comes to light because kWithColors
  // looks the colour up.
  const std::pair<ByteVector, QUORError> cases[] = {
      {withEntries(0), eQUORErrorInvalidHeader},
      {withEntries(255), eQUORErrorNone},
      {withEntries(256), eQUORErrorInvalidHeader},
      {of({.bitsPerPixel = 2, .colorsUsed = 1}), eQUORErrorUnsupportedBitDepth},
      {of({.width = -4}), eQUORErrorInvalidDimensions},
      {of({.height = -4}), eQUORErrorInvalidDimensions},
      {of({.bitsPerPixel = 8, .colorsUsed = UINT32_MAX}), eQUORErrorEndOfData},
      {of({.bitsPerPixel = 8, .colorsUsed = 1, .palette = {1, 2, 3}, .pixels = {1, 0, 0, 0}}),
       eQUORErrorInvalidValue}};
  for (const auto& [file, code] : cases) EXPECT_EQ(CodeOfDecodingAll(file, kWithColors), code);
  EXPECT_EQ(CodeOfDecodingAll(withEntries(1), kInPlanes), eQUORErrorUnsupportedDecodeOptions);

  // The directory is 6 bytes of header and 16 for the one entry. Cuts to 21 bytes or fewer break
  // it, longer ones the bitmap or its mask. A cut mask is an error even under kWithoutAlpha, where
  // the result has no use for it.
  constexpr size_t kDirectorySize = 22;
  const ByteVector file = BuildIcon({NoiseEntry(4)});
  for (size_t size = 4; size < file.size(); ++size) {
    ASSERT_EQ(CodeOfDecodingAll({file.data(), size}, kWithoutAlpha),
              size < kDirectorySize ? eQUORErrorInvalidHeader : eQUORErrorEndOfData);
  }
  for (const ByteVector& sound : SampleIconFiles()) {
    EXPECT_EQ(CodeOfDecodingAll(sound), eQUORErrorNone);
  }
}

}  // namespace
}  // namespace QUOR::Test
