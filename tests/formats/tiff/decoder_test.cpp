/*
 * Writes TIFF pages of noise with libtiff, decodes them through the library and compares the
 * samples, properties or error codes with a result got another way: the page's own samples,
 * libtiff's RGBA conversion, or Pillow. A Page says how the file is laid out, a Configure sets the
 * options of the decode, and Decoding keeps one decoder open where a test asks several things of
 * it. Damaged files are made from sound ones, by overwriting fields, replacing strips or tiles, or
 * cutting the end off. Cases are repeated across compressions and bit depths because these select
 * different reading modes: Deflate inflated by the library itself, libtiff's RGBA conversion, and
 * libtiff's own samples.
 */
#include <gtest/gtest.h>
#include <tiffio.h>
#include <zlib.h>

#include <cstring>

#include "expectations.h"
#include "support/files.h"
#include "support/raw_encoding.h"
#include "support/test_allocator.h"
#include "support/tiff_encoding.h"

namespace QUOR::Test {
namespace {

using Libtiff::Page;

// In tiles of 32 x 16 the last column of tiles holds 11 pixels (75 - 64) and the last row of tiles
// 2 (50 - 48), so the edges that the image cuts are exercised along with the whole tiles.
constexpr QUORDimension kSize = {75, 50};  // No multiple of any strip or tile.
constexpr uint16_t kGrey = PHOTOMETRIC_MINISBLACK;
constexpr uint16_t kCmyk = PHOTOMETRIC_SEPARATED;
constexpr uint16_t kDeflate = COMPRESSION_ADOBE_DEFLATE;

// Has the shape of a Configure, so a case can name it directly, and other configurations call it
// to add the narrowing to what they set.
void EightBits(DecodeOptions* options) {
  Check(QUORDecodeOptionsSetBitDepth(options, eQUORBitDepthOptionEightBits));
}

// Narrows 16-bit samples by dropping their low bytes, without rounding: 0x12FF becomes 0x12, not
// 0x13. Expected images depend on this, as the library narrows in the same way.
Image HighBytes(const Image& image) {
  return Mapped(image, image.componentCount, 8,
                [](auto sample, uint32_t c) { return sample(c) >> 8; });
}

// Drops the fourth component of libtiff's RGBA image, for comparison with pages that have no alpha
// of their own.
Image RgbOf(ByteSpan file) { return Picked(Libtiff::ReadRgba(file), {0, 1, 2}); }

// Calls check(file) for the page in strips and tiles, in both planar forms and byte orders.
template <class CheckFile>
void ForEachArrangement(Page page, CheckFile check) {
  // The three bits of the counter are three independent choices: bit 0 gives tiles, bit 1 separate
  // planes and bit 2 the byte order. For example, 5 is binary 101, which means tiles of 32 x 16,
  // samples interleaved and byte order 1. The page is a copy, so the caller's keeps its own
  // arrangement.
  for (int bits = 0; bits < 8; ++bits) {
    page.tile = bits & 1 ? QUORDimension(32, 16) : QUORDimension();
    page.separatePlanes = bits & 2;
    SCOPED_TRACE(testing::Message() << "compression " << page.compression << ", tiles " << page.tile
                                    << ", planes " << page.separatePlanes << ", big " << bits / 4);
    check(Libtiff::Write(page, Libtiff::ByteOrder{bits / 4}));
  }
}

// Each row of the table pairs a page with what the decoder must deliver for it, and is written in
// two compressions times eight arrangements, 16 files in all. The expected image is computed from
// the same noise that the page stores, so no second decoder takes part in the judgement.
TEST(TiffDecoder, DeliversEveryKindOfSampleInEveryArrangement) {
  const Image rgb = NoiseImage(kSize, 3), rgba = NoiseImage(kSize, 4), five = NoiseImage(kSize, 5);
  const Image grey16 = NoiseImage(kSize, 1, 16), greyAlpha16 = NoiseImage(kSize, 2, 16);
  const Image rgb16 = NoiseImage(kSize, 3, 16), four16 = NoiseImage(kSize, 4, 16);
  const Image five16 = NoiseImage(kSize, 5, 16), three16 = NoiseImage(kSize, 3, 16);
  const std::vector<uint16_t> associated = {EXTRASAMPLE_ASSOCALPHA};
  const std::vector<uint16_t> alphaAndMore = {EXTRASAMPLE_ASSOCALPHA, EXTRASAMPLE_UNSPECIFIED};
  const std::vector<uint16_t> straight = {EXTRASAMPLE_UNASSALPHA};
  // Expected images are in the form that the decoder delivers: associated alpha is divided out of
  // the colours, CMYK inks are inverted, and an index past the source's last component, such as 3
  // for an RGB image, stands for the alpha that was added.
  const struct {
    const char* name;
    Page page;
    Configure configure;
    Image expected;
    QUORColorSpace colorSpace = eQUORColorSpaceRGB;
    QUORTransparencyType transparency = eQUORTransparencyNone;
  } cases[] = {
      // clang-format off
      {"RGB", {rgb}, {}, rgb},
      {"RGB 16", {rgb16}, {}, rgb16},
      {"RGB, alpha added", {rgb}, AddAlpha, Picked(rgb, {0, 1, 2, 3}),
       eQUORColorSpaceRGB, eQUORTransparencyAlpha},
      {"straight alpha", {.image = rgba, .extraSamples = straight}, {}, rgba,
       eQUORColorSpaceRGB, eQUORTransparencyAlpha},
      {"associated alpha", {.image = rgba, .extraSamples = associated}, {}, Unpremultiplied(rgba),
       eQUORColorSpaceRGB, eQUORTransparencyAssociated},
      {"associated alpha 16", {.image = four16, .extraSamples = associated}, {},
       Unpremultiplied(four16), eQUORColorSpaceRGB, eQUORTransparencyAssociated},
      {"a second extra sample as RGB", {.image = five, .extraSamples = {straight[0], 0}}, WantRgb,
       Picked(five, {0, 1, 2, 3}), eQUORColorSpaceRGB, eQUORTransparencyAlpha},
      {"a second extra sample after alpha", {.image = five16, .extraSamples = alphaAndMore}, {},
       Unpremultiplied(five16, 3), eQUORColorSpaceRGB, eQUORTransparencyAssociated},
      {"grey, alpha and another", {.image = three16, .photometric = kGrey,
       .extraSamples = alphaAndMore}, {}, Unpremultiplied(three16, 1), eQUORColorSpaceGrey,
       eQUORTransparencyAssociated},
      {"grey 16", {grey16, kGrey}, {}, grey16, eQUORColorSpaceGrey},
      {"grey 16, alpha added", {grey16, kGrey}, AddAlpha, Picked(grey16, {0, 1}),
       eQUORColorSpaceGrey, eQUORTransparencyAlpha},
      {"grey and alpha 16", {.image = greyAlpha16, .photometric = kGrey, .extraSamples = associated},
       {}, Unpremultiplied(greyAlpha16), eQUORColorSpaceGrey, eQUORTransparencyAssociated},
      {"CMYK", {rgba, kCmyk}, {}, InksInverted(rgba), eQUORColorSpaceCMYK},
      {"CMYK 16", {four16, kCmyk}, {}, InksInverted(four16), eQUORColorSpaceCMYK},
      {"CMYK 16 to 8", {four16, kCmyk}, EightBits, InksInverted(HighBytes(four16)),
       eQUORColorSpaceCMYK},
      {"CMYK and alpha stay that", {.image = five, .photometric = kCmyk, .extraSamples = associated},
       WantRgb, InksInverted(Unpremultiplied(five)), eQUORColorSpaceCMYK,
       eQUORTransparencyAssociated},
      {"CMYK and alpha 16 to 8", {.image = five16, .photometric = kCmyk, .extraSamples = associated},
       EightBits, InksInverted(Unpremultiplied(HighBytes(five16))), eQUORColorSpaceCMYK,
       eQUORTransparencyAssociated},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // LZW and Deflate are read by different means, and with the horizontal predictor both must
    // also undo the differences between neighbouring samples, per plane or per pixel and in either
    // byte order.
    for (const uint16_t compression : {COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE}) {
      Page page = c.page;
      page.compression = compression;
      page.predictor = PREDICTOR_HORIZONTAL;
      ForEachArrangement(page, [&](ByteSpan file) {
        const Decoding decoder(file, c.configure);
        EXPECT_EQ(MaxDifference(decoder.Fill(), c.expected), 0u);
        EXPECT_EQ(decoder.Ask(QUORDecoderGetColorSpace), c.colorSpace);
        EXPECT_EQ(decoder.Ask(QUORDecoderGetTransparencyType), c.transparency);
        // The source depth is that of the file even where the options narrow the samples. For
        // "CMYK 16 to 8" it stays 16, while the depth of each component, asked for below, is 8.
        EXPECT_EQ(decoder.Ask<uint8_t>(QUORDecoderGetSourceBitDepth), page.image.bitDepth);
        // Alpha follows the colours, and any further extra samples are filler.
        const uint32_t colors = c.colorSpace == eQUORColorSpaceRGB    ? 3
                                : c.colorSpace == eQUORColorSpaceCMYK ? 4
                                                                      : 1;
        // With grey, alpha and another sample, `colors` is 1, so component 0 is colour, 1 is alpha
        // and 2 is filler. With CMYK and alpha, components 0 to 3 are colours and 4 is alpha.
        for (uint32_t i = 0; i < c.expected.componentCount; ++i) {
          uint32_t depth = 0;
          const auto type = decoder.Ask<QUORComponentType>(QUORDecoderGetComponentInfo, i, &depth);
          const bool isAlpha = c.transparency && i == colors;
          EXPECT_EQ(type, i < colors ? eQUORComponentColor
                          : isAlpha  ? eQUORComponentAlpha
                                     : eQUORComponentFiller);
          EXPECT_EQ(depth, c.expected.bitDepth);
        }
      });
    }
  }
}

// Covers the pages that come as four bytes per pixel, for which libtiff's own RGBA conversion is
// the reference. What the noise means as a picture does not matter, as both sides convert the same
// stored samples; the RGB noise therefore also serves as YCbCr and CIELab.
TEST(TiffDecoder, ConvertsEverythingElseToFourBytesAsLibtiffDoes) {
  const Image bits = NoiseImage(kSize, 1, 1), grey = NoiseImage(kSize, 1),
              rgb = NoiseImage(kSize, 3);
  // The options matter where a page has another form to come in: grey in Deflate would be
  // delivered as grey, and CMYK as CMYK, so WantRgb brings them into this mode, as EightBits does
  // for 16-bit grey.
  const std::pair<Page, Configure> cases[] = {
      {{bits, kGrey}, {}},
      {{bits, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTRLE}, {}},
      {{bits, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTRLEW}, {}},
      {{bits, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX3}, {}},
      {{bits, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4}, {}},
      {{NoiseImage(kSize, 1, 4), kGrey, COMPRESSION_PACKBITS}, {}},
      {{grey, PHOTOMETRIC_MINISWHITE, kDeflate}, {}},
      {{grey, kGrey, kDeflate}, WantRgb},
      {{NoiseImage(kSize, 1, 16), kGrey}, EightBits},
      {{rgb, PHOTOMETRIC_RGB, COMPRESSION_DEFLATE}, {}},
      {{rgb, PHOTOMETRIC_YCBCR, kDeflate}, {}},
      {{rgb, PHOTOMETRIC_CIELAB}, {}},
      {{NoiseImage(kSize, 4), kCmyk, kDeflate}, WantRgb},
      {{NoiseImage(kSize, 1, 16), PHOTOMETRIC_LOGL, COMPRESSION_SGILOG}, {}},
      {{NoiseImage(kSize, 3, 16), PHOTOMETRIC_LOGLUV, COMPRESSION_SGILOG24}, {}},
  };
  for (const auto& [page, configure] : cases) {
    SCOPED_TRACE(testing::Message() << page.photometric << " in " << page.compression);
    const ByteVector file = Libtiff::Write(page);
    const Image image = Decode(file, configure);
    // The image counts three components although a pixel takes four bytes. The next check compares
    // whole buffers, and so the fourth byte too.
    EXPECT_EQ(image.componentCount, 3u);
    EXPECT_EQ(image.bytes, Libtiff::ReadRgba(file).bytes);
  }
}

// Subsampled YCbCr in strips, its sampling blocks stored as libtiff is given them: noise, or all
// zero where `zero`.
ByteVector SubsampledStrips(QUORDimension size, QUORDimension subsampling, uint32_t rowsPerStrip,
                            uint16_t orientation = ORIENTATION_TOPLEFT, bool zero = false) {
  const TemporaryFolder folder;
  const Path path = folder / "a.tif";
  TIFF* const tiff = TIFFOpen(path.c_str(), "w");
  if (tiff == nullptr) throw std::runtime_error("libtiff cannot write the file");
  // The fields that describe the layout have to be set before the first strip is written, because
  // TIFFVStripSize works out its sizes from them.
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, size.width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, size.height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
  TIFFSetField(tiff, TIFFTAG_YCBCRSUBSAMPLING, subsampling.width, subsampling.height);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, kDeflate);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
  TIFFSetField(tiff, TIFFTAG_ORIENTATION, orientation);
  // The last strip holds only the rows that are left: 50 rows in strips of 16 start at 0, 16, 32
  // and 48, and the one at 48 has 2 rows.
  for (uint32_t top = 0, strip = 0; top < size.height; top += rowsPerStrip, ++strip) {
    // The size counts whole sampling blocks, not pixels. At 2 x 2 a block has 4 luma and 2 chroma
    // samples, so 75 pixels take 38 blocks or 228 bytes for two rows, and a strip of 16 rows takes
    // 8 x 228 = 1824 bytes.
    const auto bytes =
        static_cast<uint32_t>(TIFFVStripSize(tiff, std::min(rowsPerStrip, size.height - top)));
    // An image of one row and one component serves as a plain run of random bytes of the wanted
    // length.
    ByteVector samples = NoiseImage({bytes, 1}, 1).bytes;
    if (zero) std::ranges::fill(samples, 0);
    TIFFWriteEncodedStrip(tiff, strip, samples.data(), bytes);
  }
  // Closing writes out the directory, so the file is complete only after this and must not be read
  // before it.
  TIFFClose(tiff);
  return ReadFile(path);
}

// libtiff decodes subsampled strips only whole; one of more rows than we decode at once is read
// into room that grows. An upside-down page comes as it is stored too.
TEST(TiffDecoder, ReadsSubsampledStripsAsLibtiffDoes) {
  // The sizes are chosen for the strip's length in memory: 2000 x 3000 at 2 x 2 is 1000 x 1500
  // blocks of 6 bytes, which makes a single strip of 9,000,000 bytes, while those of the smaller
  // pages have a few thousand bytes or less.
  const struct {
    QUORDimension size;
    QUORDimension subsampling;
    uint32_t rowsPerStrip;
    uint16_t orientation = ORIENTATION_TOPLEFT;
  } cases[] = {
      {kSize, {2, 2}, 16},
      {kSize, {4, 1}, 7},
      // libtiff reads a strip as rows of a quarter of a row of blocks, which leaves out the end of
      // the strip unless that divides: 20 blocks across do, 19 would not.
      {{80, 50}, {4, 4}, 50},
      {kSize, {2, 1}, 16, ORIENTATION_BOTLEFT},
      {{2000, 3000}, {2, 2}, 3000},
      {{2000, 3000}, {2, 2}, 3000, ORIENTATION_BOTRIGHT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " in " << c.subsampling << ", strips of "
                                    << c.rowsPerStrip << ", orientation " << c.orientation);
    const ByteVector file = SubsampledStrips(c.size, c.subsampling, c.rowsPerStrip, c.orientation);
    EXPECT_EQ(Decode(file).bytes, Libtiff::ReadRgba(file).bytes);
  }

  // In tolerant mode, the rows that a cut strip's data does not reach are those of zero samples.
  // Here its 9 MB of noise stop before the first 4 MB of room is full.
  const QUORDimension size = {2000, 3000};
  // With the strip's data at the end of the file, shortening the file takes away samples and
  // leaves the directory whole. Otherwise the decoder could fail on the fields and never come to
  // the strip.
  ByteVector cut = Libtiff::WithPiecesLast(SubsampledStrips(size, {2, 2}, 3000));
  // Noise hardly compresses, so about 3 MB of the 9 MB remain, enough for roughly the first 1000
  // of the 3000 rows. The last row is then far beyond the data.
  cut.resize(cut.size() - 6'000'000);
  EXPECT_EQ(DecodeCode(cut), eQUORErrorFailed);
  const Image tolerated = Decode(cut, [](DecodeOptions* options) {
    QUORDecodeOptionsSetIntValue(options, eQUORFormatTIFF, eQUORTiffDecodeStopOnError, 0);
  });
  // Zero samples of YCbCr are not black: with both chroma samples at 0 instead of 128 they give a
  // green. The reference is therefore a page of zeros converted by libtiff, not a buffer of zeros.
  const Image zero = Libtiff::ReadRgba(SubsampledStrips(size, {2, 2}, 3000, 1, true));
  // Only the last row is compared, since the exact row at which the data ends depends on how the
  // noise was compressed.
  const size_t lastRow = size_t{size.height - 1} * tolerated.rowBytes;
  EXPECT_TRUE(std::equal(tolerated.bytes.begin() + lastRow, tolerated.bytes.end(),
                         zero.bytes.begin() + lastRow));

  // Resized, they pass as repeats of one row, which are the same rows.
  constexpr QUORDimension kTarget = {31, 20};
  Image expected = Image::Blank(kTarget, 3);
  // The expected result is the tolerated image, reduced to its three colours and resampled by the
  // encoder. Resampling during the decode must give the same pixels as resampling afterwards.
  expected.bytes = EncodeRaw(Picked(tolerated, {0, 1, 2}), {eQUORResamplingBicubic, kTarget});
  // Errors are tolerated here through the general option, where the decode above used the one that
  // belongs to TIFF.
  const Image resized = Decode(cut, [&](DecodeOptions* options) {
    QUORDecodeOptionsSetNoDecodeErrors(options, 1);
    Check(QUORDecodeOptionsSetImageResampling(options, eQUORResamplingBicubic, kTarget));
  });
  // Picking index 3 of a three-component image adds the fourth byte that the decoder's pixels
  // have.
  EXPECT_EQ(resized.bytes, Picked(expected, {0, 1, 2, 3}).bytes);
}

// Makes a palette whose colours can be worked out by hand, so that tests can check single entries.
// A larger `tint` raises them all, which tells one page's palette from another's.
Page PalettePage(uint32_t depth, uint16_t tint) {
  Page page = {NoiseImage(kSize, 1, depth), PHOTOMETRIC_PALETTE};
  // A TIFF colour map lists all reds, then all greens, then all blues, in 16 bits. At depth 4 with
  // tint 9, entry 1 takes items 1, 17 and 33, whose high bytes are 10, 26 and 42. At depth 8 the
  // sums pass 255 and wrap in 16 bits: items 1, 257 and 513 all have the high byte 1. The low byte
  // 0x7F must not show in the 8-bit palette.
  for (uint32_t i = 0; i < 3u << depth; ++i) page.colorMap.push_back((i + tint) << 8 | 0x7F);
  return page;
}

// libtiff reads uncompressed tiles into its RGBA image only from a file that it maps into memory.
// The page comes as it is stored.
Image RgbaFromDisk(ByteSpan file) {
  const TemporaryFolder folder;
  WriteFile(folder / "a.tif", file);
  // Declared after the folder, so the file is closed, and its mapping released, before the folder
  // goes.
  const Handle<TIFF> tiff(TIFFOpen((folder / "a.tif").c_str(), "r"), TIFFClose);
  Image image = Image::Blank(Decoding(file).Size(), 4);
  uint16_t orientation = ORIENTATION_TOPLEFT;
  // Asking libtiff for the orientation that the file already has keeps it from flipping the rows
  // or columns. Where the field is absent, the default of top left applies.
  if (tiff != nullptr) TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ORIENTATION, &orientation);
  if (tiff == nullptr ||
      !TIFFReadRGBAImageOriented(tiff.get(), image.size.width, image.size.height,
                                 reinterpret_cast<uint32_t*>(image.bytes.data()), orientation, 1)) {
    throw std::runtime_error("libtiff cannot read the file");
  }
  return image;
}

// Runs each page with interleaved samples and with separate planes. The pages name no compression,
// as the subject here is tiles stored raw.
TEST(TiffDecoder, ReadsUncompressedTilesAsLibtiffReadsThemFromDisk) {
  const Image grey = NoiseImage(kSize, 1), rgb = NoiseImage(kSize, 3);
  const std::vector<uint16_t> associated = {EXTRASAMPLE_ASSOCALPHA};
  const struct {
    const char* name;
    Page page;
    Configure configure = {};
  } cases[] = {
      {"grey", {grey, kGrey}},
      {"grey 4", {NoiseImage(kSize, 1, 4), kGrey}},
      {"white is 0", {grey, PHOTOMETRIC_MINISWHITE}},
      {"palette", PalettePage(8, 0)},
      {"palette 4", PalettePage(4, 9)},
      {"RGB", {rgb}},
      {"RGB 16 to 8", {NoiseImage(kSize, 3, 16)}, EightBits},
      {"RGB and alpha", {.image = NoiseImage(kSize, 4), .extraSamples = associated}},
      {"upside down", {.image = rgb, .orientation = ORIENTATION_BOTLEFT}},
      {"mirrored", {.image = rgb, .orientation = ORIENTATION_RIGHTTOP}},
      {"turned", {.image = rgb, .orientation = ORIENTATION_BOTRIGHT}},
  };
  for (const auto& c : cases) {
    for (const bool separate : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << ", separate " << separate);
      Page page = c.page;
      page.tile = {32, 16};
      page.separatePlanes = separate;
      const ByteVector file = Libtiff::Write(page);
      const Image expected = RgbaFromDisk(file);
      const Image image = Decode(file, c.configure);
      // libtiff's raster has the colours multiplied by alpha, while the decoder delivers them
      // straight, so the reference is divided out where the page has an alpha sample.
      EXPECT_EQ(image.bytes,
                page.extraSamples.empty() ? expected.bytes : Unpremultiplied(expected).bytes);
    }
  }
  // A cut tile fails the fill, unless the host asks to go on.
  ByteVector cut = Libtiff::WithPiecesLast(
      Libtiff::Write({.image = grey, .photometric = kGrey, .tile = {32, 16}}));
  // A grey tile of 32 x 16 has 512 bytes, so the 100 bytes come off the last one alone. The pixel
  // checked in tolerant mode, at (3, 5), lies in the first tile and must be untouched.
  cut.resize(cut.size() - 100);
  EXPECT_EQ(DecodeCode(cut), eQUORErrorFailed);
  const Image tolerated = Decode(cut, [](DecodeOptions* options) {
    QUORDecodeOptionsSetIntValue(options, eQUORFormatTIFF, eQUORTiffDecodeStopOnError, 0);
  });
  EXPECT_EQ(tolerated.At(3, 5, 0), grey.At(3, 5, 0));
}

// The same page comes as it is stored, whatever its Orientation and whichever mode reads it: LZW
// through libtiff's RGBA conversion, Deflate by our own means, 16 bits through libtiff's own
// samples. Pillow turns a page upright by its tag as it loads it, and so judges the turn that the
// tag asks for.
TEST(TiffDecoder, DeliversEveryPageAsStoredWhateverItsOrientation) {
  // The same noise is used for the 8-bit modes, so one resampled image serves them all; the 16-bit
  // mode gets its own below.
  const Image rgb = NoiseImage(kSize, 3);
  constexpr QUORDimension kTarget = {31, 20};
  Image resized = Image::Blank(kTarget, 3);
  resized.bytes = EncodeRaw(rgb, {eQUORResamplingBicubic, kTarget});
  const struct {
    const char* name;
    Page page;
  } modes[] = {
      {"LZW strips", {rgb, PHOTOMETRIC_RGB, COMPRESSION_LZW}},
      {"LZW tiles", {rgb, PHOTOMETRIC_RGB, COMPRESSION_LZW, {32, 16}}},
      {"LZW planes", {.image = rgb, .compression = COMPRESSION_LZW, .separatePlanes = true}},
      {"Deflate strips", {rgb, PHOTOMETRIC_RGB, kDeflate}},
      {"Deflate tiles", {rgb, PHOTOMETRIC_RGB, kDeflate, {32, 16}}},
      {"16-bit LZW", {NoiseImage(kSize, 3, 16), PHOTOMETRIC_RGB, COMPRESSION_LZW}},
  };
  // The files are written first and converted in a single run of Pillow, which leaves a .raw
  // beside each .tif. The second loop then finds both by the same name.
  const TemporaryFolder folder;
  std::string names;
  for (size_t m = 0; m < std::size(modes); ++m) {
    for (uint16_t orientation = 1; orientation <= 8; ++orientation) {
      Page page = modes[m].page;
      page.orientation = orientation;
      const std::string name = std::to_string(m) + "_" + std::to_string(orientation);
      WriteFile(folder / (name + ".tif"), Libtiff::Write(page));
      // Builds the items of a Python list: '0_1' is mode 0 with orientation 1 and '5_8' the last
      // of the 48. Python accepts the comma after the last item.
      names += "'" + name + "', ";
    }
  }
  const ToolResult pillow = RunPillow(folder,
                                      "from PIL import Image\n"
                                      "for name in [" +
                                          names +
                                          "]:\n"
                                          "    image = Image.open(name + '.tif').convert('RGB')\n"
                                          "    open(name + '.raw', 'wb').write(image.tobytes())\n");
  // Without Pillow's output the reads below would have nothing to open, so the test ends here and
  // shows what the tool printed.
  ASSERT_TRUE(pillow.succeeded) << pillow.output;

  for (size_t m = 0; m < std::size(modes); ++m) {
    const Image& stored = modes[m].page.image;
    const Image expectedResized = stored.bitDepth == 8 ? resized : [&] {
      Image wide = Image::Blank(kTarget, 3, 16);
      wide.bytes = EncodeRaw(stored, {eQUORResamplingBicubic, kTarget});
      return wide;
    }();
    for (uint16_t orientation = 1; orientation <= 8; ++orientation) {
      SCOPED_TRACE(testing::Message() << modes[m].name << ", orientation " << orientation);
      const std::string name = std::to_string(m) + "_" + std::to_string(orientation);
      const ByteVector file = ReadFile(folder / (name + ".tif"));
      // With no orientation option set, the tag must not change the pixels or their order.
      EXPECT_EQ(MaxDifference(Decode(file), stored), 0u);
      const Image shrunk = Decode(file, [&](DecodeOptions* options) {
        Check(QUORDecodeOptionsSetImageResampling(options, eQUORResamplingBicubic, kTarget));
      });
      EXPECT_EQ(MaxDifference(shrunk, expectedResized), 0u);

      // TIFF numbers orientations from 1 to 8, so 6 in the file is 5 as an option.
      const uint32_t turn = orientation - 1u;  // QUOROrientation counts from 0.
      const auto turning = [&](DecodeOptions* options) {
        Check(QUORDecodeOptionsSetImageOrientation(options, turn));
        EightBits(options);
      };
      const Image turned = Decode(file, turning);
      // The size is taken from the decoded image, because orientations 5 to 8 swap the sides and
      // 75 x 50 becomes 50 x 75. The byte count checked below is 11,250 in either case; a wrong
      // turn shows in the pixels.
      Image upright = Image::Blank(turned.size, 3);
      upright.bytes = ReadFile(folder / (name + ".raw"));
      ASSERT_EQ(upright.bytes.size(), size_t{3} * kSize.width * kSize.height);
      // Pillow rounds 16-bit samples to 8 bits, where the library takes their high bytes.
      EXPECT_LE(MaxDifference(turned, upright), stored.bitDepth == 16 ? 1u : 0u);
    }
  }
}

// libtiff's RGBA conversion reads every row but the first of a grey and alpha tile cut by the
// image's edge from the wrong place, and makes 16-bit alpha opaque; Pillow does neither. The page
// in tiles is the page in strips, and 16-bit samples narrowed to 8 bits are their high bytes.
TEST(TiffDecoder, ReadsGreyAndAlphaInTilesAsPillowDoes) {
  constexpr QUORDimension kCut = {17, 3};  // In tiles of 16 x 16, the second is cut after a column.
  const std::vector<uint16_t> straight = {EXTRASAMPLE_UNASSALPHA};
  // The 8-bit and 16-bit noise are separate images, so `judged` is the reference for the first and
  // `high` for the second.
  const Image eight = NoiseImage(kCut, 2), sixteen = NoiseImage(kCut, 2, 16);
  const TemporaryFolder folder;
  // Pillow reads grey and straight alpha of 8 bits only, so it judges the high bytes.
  WriteFile(folder / "judged.tif",
            Libtiff::Write({.image = eight, .photometric = kGrey, .extraSamples = straight}));
  WriteFile(
      folder / "tiles.tif",
      Libtiff::Write(
          {.image = eight, .photometric = kGrey, .tile = {16, 16}, .extraSamples = straight}));
  WriteFile(folder / "high.tif",
            Libtiff::Write(
                {.image = HighBytes(sixteen), .photometric = kGrey, .extraSamples = straight}));
  const ToolResult pillow = RunPillow(folder,
                                      "from PIL import Image\n"
                                      "for name in ['judged', 'tiles', 'high']:\n"
                                      "    image = Image.open(name + '.tif').convert('RGBA')\n"
                                      "    open(name + '.raw', 'wb').write(image.tobytes())\n");
  ASSERT_TRUE(pillow.succeeded) << pillow.output;
  const ByteVector judged = ReadFile(folder / "judged.raw"), high = ReadFile(folder / "high.raw");
  ASSERT_EQ(judged.size(), size_t{4} * kCut.width * kCut.height);
  // Pillow itself must read the tiles as it reads the strips, or it could not serve as the judge
  // of tiles.
  EXPECT_EQ(ReadFile(folder / "tiles.raw"), judged);

  // Asking for RGB makes grey and alpha come as four bytes per pixel, the same form as Pillow's
  // RGBA, so the buffers can be compared directly.
  const Configure rgb = [](DecodeOptions* options) {
    Check(QUORDecodeOptionsSetColorSpace(options, eQUORColorSpaceOptionRGB));
  };
  const Configure rgbEightBits = [](DecodeOptions* options) {
    Check(QUORDecodeOptionsSetColorSpace(options, eQUORColorSpaceOptionRGB));
    EightBits(options);
  };
  for (const uint16_t compression :
       {uint16_t{COMPRESSION_NONE}, uint16_t{COMPRESSION_LZW}, kDeflate}) {
    for (const QUORDimension tile : {QUORDimension(), QUORDimension(16, 16)}) {
      SCOPED_TRACE(testing::Message() << "compression " << compression << ", tiles " << tile);
      const auto file = [&](const Image& image, const std::vector<uint16_t>& kinds) {
        return Libtiff::Write({.image = image,
                               .photometric = kGrey,
                               .compression = compression,
                               .tile = tile,
                               .extraSamples = kinds});
      };
      EXPECT_EQ(Decode(file(eight, straight), rgb).bytes, judged);
      EXPECT_EQ(Decode(file(sixteen, straight), rgbEightBits).bytes, high);
      // Narrowing 16-bit grey and alpha gives four bytes per pixel even when RGB is not asked for,
      // so the result is the same as that above.
      EXPECT_EQ(Decode(file(sixteen, straight), EightBits).bytes, high);
      // Associated alpha and an extra sample of no stated meaning come as they do in strips.
      for (const uint16_t kind : {EXTRASAMPLE_ASSOCALPHA, EXTRASAMPLE_UNSPECIFIED}) {
        for (const Image& image : {eight, sixteen}) {
          // The reference is the library's own decode of the page in strips, with neither tiles
          // nor a compression named.
          Page strips = {.image = image, .photometric = kGrey, .extraSamples = {kind}};
          const Image expected = Decode(Libtiff::Write(strips), rgbEightBits);
          EXPECT_EQ(Decode(file(image, {kind}), rgbEightBits).bytes, expected.bytes);
          // Column 16 of row 1 is the second row of the cut tile. Its alpha must be the stored
          // noise and not the opaque 0xFF, so the two sides cannot agree merely by both being
          // opaque.
          EXPECT_NE(expected.At(16, 1, 3), 0xFF);
        }
      }
    }
  }
}

// An extra sample of no stated meaning is taken for straight alpha, whichever mode reads it.
TEST(TiffDecoder, TakesAnUnspecifiedExtraSampleForAlpha) {
  const Image greyAndMore = NoiseImage(kSize, 2);
  // The form differs with the mode: LZW comes through the RGBA conversion, with the grey repeated
  // in three colours, and Deflate keeps its two components. The extra sample is the last one in
  // both.
  const std::pair<uint16_t, Image> cases[] = {{COMPRESSION_LZW, Picked(greyAndMore, {0, 0, 0, 1})},
                                              {kDeflate, greyAndMore}};
  for (const auto& [compression, expected] : cases) {
    const ByteVector file = Libtiff::Write({.image = greyAndMore,
                                            .photometric = kGrey,
                                            .compression = compression,
                                            .extraSamples = {EXTRASAMPLE_UNSPECIFIED}});
    const Decoding decoder(file);
    EXPECT_EQ(decoder.Fill().bytes, expected.bytes) << compression;
    EXPECT_EQ(decoder.Ask(QUORDecoderGetTransparencyType), eQUORTransparencyAlpha);
  }
}

// libtiff cannot write these two, but it stores their bytes as those of a wider image.
TEST(TiffDecoder, ReadsThunderScanAndNext) {
  // Low depths are spread over the full range: a 4-bit level v comes as 17v, so 1, 5, 10 and 15
  // give 17, 85, 170 and 255, and a 2-bit level comes as 85v, so 0 to 3 give 0, 85, 170 and 255.
  const struct {
    uint16_t compression;
    uint32_t depth;
    ByteVector data;
    std::vector<uint32_t> greys;
  } cases[] = {{COMPRESSION_THUNDERSCAN, 4, {0xC1, 0xC5, 0xCA, 0xCF}, {17, 85, 170, 255}},
               {COMPRESSION_NEXT, 2, {0x00, 0x1B}, {0, 85, 170, 255}}};
  for (const auto& c : cases) {
    // The page is first a plain 8-bit image with one pixel for each byte of data, so its strip has
    // exactly the right byte count. Changing the width, depth and compression afterwards leaves
    // the data and its count alone.
    Page page = {Image::Blank(QUORDimension(c.data.size(), 1), 1), kGrey};
    page.image.bytes = c.data;
    ByteVector file = Libtiff::Write(page);
    Libtiff::OverwriteField(file, TIFFTAG_IMAGEWIDTH, 4);
    Libtiff::OverwriteField(file, TIFFTAG_BITSPERSAMPLE, c.depth);
    Libtiff::OverwriteField(file, TIFFTAG_COMPRESSION, c.compression);
    const Image image = Decode(file);
    for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(image.At(x, 0, 0), c.greys[x]);
  }
}

// Deflate pages of the shapes that need different handling: thousands of strips of 20 bytes,
// predicted rows, tiles that the image cuts, one strip of 720,000 bytes, a tile larger than the
// whole image, more rows per strip than there are rows, and reversed bit order. The result must
// always be the stored bytes exactly.
TEST(TiffDecoder, InflatesPiecesOfAnyShape) {
  const Page pages[] = {
      {.image = NoiseImage({20, 5000}, 1), .photometric = kGrey, .rowsPerStrip = 1},  // Batches.
      {.image = NoiseImage({301, 20}, 1), .photometric = kGrey, .predictor = PREDICTOR_HORIZONTAL},
      {.image = NoiseImage({300, 40}, 2),
       .photometric = kGrey,
       .tile = {64, 16},
       .extraSamples = {EXTRASAMPLE_UNASSALPHA},
       .predictor = PREDICTOR_HORIZONTAL},
      {.image = NoiseImage({600, 400}, 3), .rowsPerStrip = 0},  // Several calls of zlib.
      {.image = NoiseImage({600, 400}, 3), .tile = {512, 256}},
      {.image = NoiseImage(kSize, 3), .tile = {128, 128}},
      {.image = NoiseImage(kSize, 3), .rowsPerStrip = 1000},
      {.image = NoiseImage(kSize, 3), .fillOrder = FILLORDER_LSB2MSB},
  };
  // Taken by value, since the compression is set here for all the pages at once.
  for (Page page : pages) {
    page.compression = kDeflate;
    EXPECT_EQ(Decode(Libtiff::Write(page)).bytes, page.image.bytes);
  }
}

// Runs on files that the tests did not write, and only where the corpus is present.
TEST(TiffDecoder, ReadsTheCorpusAsLibtiffDoes) {
  QUOR_SKIP_WITHOUT_CORPUS();
  const auto load = [](const char* name) { return ReadFile(CorpusPath("tiff") / name); };
  for (const char* name : {"l1.tiff", "mandrill.tiff", "planar.tiff", "ycbcr_lzw_bt709.tif"}) {
    EXPECT_EQ(MaxDifference(Decode(load(name)), RgbOf(load(name))), 0u) << name;
  }
  // These two have associated alpha, which libtiff leaves multiplied into the colours.
  for (const char* name : {"hpredict.tiff", "hpredict_packbits.tiff"}) {
    const Image expected = Unpremultiplied(Libtiff::ReadRgba(load(name)));
    EXPECT_EQ(MaxDifference(Decode(load(name)), expected), 0u) << name;
  }
  // Inks are compared with the samples that libtiff reads, not with its RGBA image, since the
  // library keeps CMYK and only inverts it.
  for (const char* name : {"cmyk_u8_edge_case.tif", "cmyk_u8_trunc_case.tif"}) {
    EXPECT_EQ(Decode(load(name)).bytes, InksInverted(Libtiff::Read(load(name))[0].image).bytes);
  }
  EXPECT_EQ(Decode(load("rgb-3c-16b.tiff")).bytes,
            Libtiff::Read(load("rgb-3c-16b.tiff"))[0].image.bytes);
  // The JPEG file is held to a PSNR above 36 and not to equality, unlike the files above.
  EXPECT_GT(Psnr(Decode(load("ycbcr_jpeg_8bit.tif")), RgbOf(load("ycbcr_jpeg_8bit.tif"))), 36);
  for (const char* name : {"rgb32f_bw.tiff", "rgb32f_color.tiff", "ycbcr_lzw_broken.tif"}) {
    EXPECT_EQ(DecodeCode(load(name)), eQUORErrorFailed) << name;
  }
}

// A band is as many rows as the decoder delivers in one fill. For each one the host asks for its
// place and size, fills it, and then steps on with QUORDecoderDecodeNextTile.
TEST(TiffDecoder, DeliversBandsOfWholeStripsOrTileRows) {
  Page page = {NoiseImage({300, 100}, 3), PHOTOMETRIC_RGB, kDeflate};
  // One strip of 16 rows takes 14,400 bytes. That is the smallest limit accepted, as a strip is
  // not divided; one byte less is refused, and the bands stay at 16 rows.
  constexpr int32_t kStripBytes = 300 * 3 * 16;
  const ByteVector file = Libtiff::Write(page);
  const Decoding decoder(file);
  EXPECT_EQ(QUORDecoderSetMaxTileBufferSize(decoder, kStripBytes), eQUORErrorNone);
  EXPECT_EQ(QUORDecoderSetMaxTileBufferSize(decoder, kStripBytes - 1), eQUORErrorEndOfData);
  // 100 rows make six bands of 16 and a last one of 4, which starts at row 96. The step returns
  // the number of bands still to come, from 6 down to 0.
  for (uint32_t band = 0; band < 7; ++band) {
    QUORDimension size;
    const auto origin = decoder.Ask<QUORPoint>(QUORDecoderGetTileInfo, &size);
    EXPECT_EQ(origin.y, 16 * band);
    EXPECT_EQ(size, QUORDimension(300, band == 6 ? 4 : 16));
    EXPECT_EQ(decoder.Fill().bytes, page.image.Cropped(origin, size).bytes);
    EXPECT_EQ(decoder.Ask(QUORDecoderDecodeNextTile), 6 - band);
  }
  // Past the last band there is nothing to allocate and a fill is an error, while a further step
  // still returns 0.
  EXPECT_EQ(decoder.Allocate().bytes.size(), 0u);
  EXPECT_EQ(CodeOf([&] { decoder.Fill(); }), eQUORErrorRowOutOfRange);
  EXPECT_EQ(decoder.Ask(QUORDecoderDecodeNextTile), 0u);

  // A row of tiles covers 32 rows, or 28,800 bytes. The limit of 72,000 has room for two such rows
  // but not for three, so a band need not fill the limit.
  page.tile = {64, 32};
  EXPECT_EQ(Decoding(Libtiff::Write(page)).FillInBands(5 * kStripBytes).bytes, page.image.bytes);

  page.compression = COMPRESSION_LZW;
  const ByteVector unbanded = Libtiff::Write(page);
  const Decoding whole(unbanded);
  // LZW is not delivered in bands here: even a limit of one byte is accepted without effect, and
  // one fill brings the whole page.
  EXPECT_EQ(QUORDecoderSetMaxTileBufferSize(whole, 1), eQUORErrorNone);
  EXPECT_EQ(MaxDifference(whole.Fill(), page.image), 0u);
  EXPECT_EQ(whole.Ask(QUORDecoderDecodeNextTile), 0u);
}

// The image has 3 MB and a band of 32 rows 24,576 bytes. The peak must stay below a sixteenth of
// the image, 196,608 bytes, which rules out inflating the whole page first. The watch begins once
// the decoder is open, so it sees the filling alone.
TEST(TiffDecoder, TakesMemoryInProportionToTheBand) {
  const Image image = NoiseImage({256, 4096}, 3);
  const ByteVector file = Libtiff::Write({image, PHOTOMETRIC_RGB, kDeflate});
  const Decoding decoder(file);
  const AllocationWatch watch;
  EXPECT_EQ(decoder.FillInBands(32 * image.rowBytes).bytes, image.bytes);
  EXPECT_LT(watch.PeakBytes(), image.bytes.size() / 16);
}

// Walks one decoder through five unlike pages, where anything left over from the page before would
// show: a palette, metadata, the size or the bit depth. The pages can only be visited forwards, so
// the checks follow the order of the list.
TEST(TiffDecoder, GivesEachPageItsOwnLayoutPaletteAndMetadata) {
  std::vector<Page> pages = {PalettePage(8, 0),
                             PalettePage(4, 9),
                             PalettePage(16, 0),
                             {NoiseImage(kSize, 4, 4), kCmyk},
                             {NoiseImage({9, 40}, 1), kGrey, kDeflate}};
  // Only the first page has metadata, and the second must then report none.
  pages[0].blobs = {{TIFFTAG_ICCPROFILE, {1, 2, 3, 4, 5}},
                    {TIFFTAG_XMLPACKET, {'<', '>'}},
                    {TIFFTAG_RICHTIFFIPTC, {0x1C, 2, 0, 0, 0, 7}}};
  const ByteVector file = Libtiff::Write(pages);
  const Decoding decoder(file);
  // Entries are three bytes long, so the second is bytes 3 to 5. The palette is asked for anew at
  // each call, since the pointer belongs to the current page.
  const auto secondEntry = [&] {
    const auto* entries = static_cast<const uint8_t*>(decoder.Palette().entries);
    return ByteVector(entries + 3, entries + 6);
  };

  EXPECT_EQ(decoder.Block(QUORDecoderGetICCProfile), pages[0].blobs[TIFFTAG_ICCPROFILE]);
  EXPECT_EQ(decoder.Block(QUORDecoderGetXMPData), pages[0].blobs[TIFFTAG_XMLPACKET]);
  EXPECT_EQ(decoder.Block(QUORDecoderGetIPTCData), pages[0].blobs[TIFFTAG_RICHTIFFIPTC]);
  EXPECT_EQ(decoder.Ask(QUORDecoderGetColorSpace), eQUORColorSpaceRGB);
  EXPECT_EQ(secondEntry(), ByteVector({1, 1, 1}));
  EXPECT_EQ(MaxDifference(decoder.Fill(), RgbOf(file)), 0u);

  ASSERT_TRUE(decoder.NextImage());
  EXPECT_TRUE(decoder.Block(QUORDecoderGetICCProfile).empty());
  EXPECT_EQ(decoder.Palette().entryCount, 16u);
  EXPECT_EQ(secondEntry(), ByteVector({10, 26, 42}));

  // A palette holds no more than 256 entries.
  ASSERT_TRUE(decoder.NextImage());
  EXPECT_FALSE(decoder.Ask(QUORDecoderHasPalettedComponent));
  EXPECT_EQ(decoder.Palette().entryCount, 0u);
  // A page that cannot be filled does not end the walk: the steps to the next pages must still
  // succeed after this failure and the next.
  EXPECT_EQ(CodeOf([&] { decoder.Fill(); }), eQUORErrorFailed);

  ASSERT_TRUE(decoder.NextImage());
  EXPECT_EQ(CodeOf([&] { decoder.Fill(); }), eQUORErrorUnsupportedBitDepth);

  ASSERT_TRUE(decoder.NextImage());
  EXPECT_FALSE(decoder.Ask(QUORDecoderHasPalettedComponent));
  // Bands of 144 bytes are 16 rows of 9 pixels, so the 40 rows come as 16, 16 and 8.
  EXPECT_EQ(decoder.FillInBands(9 * 16).bytes, pages[4].image.bytes);
  // A step past the last page is refused and leaves the decoder there, with the whole page still
  // to be had.
  EXPECT_FALSE(decoder.NextImage());
  EXPECT_EQ(decoder.Fill().bytes, pages[4].image.bytes);
}

TEST(TiffDecoder, StaysOnItsPageWhenTheNextIsDamaged) {
  const Page page = {NoiseImage(kSize, 3, 16)};
  // The second page is 200 wide and the first 75, so a width field with the value 200 can only be
  // that of the second.
  ByteVector file = Libtiff::Write(std::vector<Page>{page, {NoiseImage({200, 9}, 3)}});
  // The start of a directory entry in little-endian order: the tag 0x0100 for the width, the type
  // SHORT, a count of 1 in four bytes, then the value. Byte 8 is the low byte of the width, and
  // clearing it makes the width 0.
  const ByteVector widthField = {0x00, 0x01, TIFF_SHORT, 0, 1, 0, 0, 0, 200, 0};
  const auto found = std::ranges::search(file, widthField).begin();
  found[8] = 0;

  const Decoding decoder(file);
  // The damage is found on the step, not at opening. After the refusal the fill must still deliver
  // the first page, with its own size and depth.
  EXPECT_FALSE(decoder.NextImage());
  EXPECT_EQ(decoder.Fill().bytes, page.image.bytes);
}

// One page for each reading mode: the RGBA conversion, 16-bit samples from libtiff, and Deflate.
TEST(TiffDecoder, ResamplesInEveryMode) {
  constexpr QUORDimension kTarget = {31, 20};
  const auto shrink = [&](DecodeOptions* options) {
    Check(QUORDecodeOptionsSetImageResampling(options, eQUORResamplingBicubic, kTarget));
  };
  for (const Page& page : {Page{NoiseImage(kSize, 3)}, Page{NoiseImage(kSize, 3, 16)},
                           Page{NoiseImage(kSize, 3), PHOTOMETRIC_RGB, kDeflate}}) {
    Image expected = Image::Blank(kTarget, 3, page.image.bitDepth);
    expected.bytes = EncodeRaw(page.image, {eQUORResamplingBicubic, kTarget});
    const ByteVector file = Libtiff::Write(page);
    const Decoding decoder(file, shrink);
    // Resampling needs the whole page, so bands are refused whatever the limit: the result of 31 x
    // 20 pixels would fit into 1 MB many times over.
    EXPECT_EQ(QUORDecoderSetMaxTileBufferSize(decoder, 1 << 20), eQUORErrorEndOfData);
    const Image image = decoder.Fill();
    // The RGBA mode delivers a fourth byte per pixel, which the encoder's three-component output
    // lacks.
    if (image.bitsPerPixel == 32) expected = Picked(expected, {0, 1, 2, 3});
    EXPECT_EQ(image.bytes, expected.bytes);
  }
}

// Spoils one strip or tile in the middle of the page and checks both sides of the choice: an error
// by default, and the sound parts of the page under either of the two tolerant options.
TEST(TiffDecoder, ReportsDamageUnlessToldToGoOn) {
  const Configure tolerant[] = {[](DecodeOptions* o) { QUORDecodeOptionsSetNoDecodeErrors(o, 1); },
                                [](DecodeOptions* o) {
                                  QUORDecodeOptionsSetIntValue(o, eQUORFormatTIFF,
                                                               eQUORTiffDecodeStopOnError, 0);
                                }};
  const auto damaged = [](const Page& page) {
    ByteVector file = Libtiff::Write(page);
    // Piece 1 is rows 16 to 31 in both layouts, as a tile of 80 pixels spans the width of 75. The
    // stream is overwritten in place, so offsets and counts stay valid and only the decompression
    // fails.
    std::ranges::fill(Libtiff::StoredPiece(file, 1), 0xFF);
    return file;
  };
  for (const uint32_t depth : {8, 16}) {
    // The older Deflate number is used here because libtiff reads it; the last check of the test
    // does the same with the number that the library inflates itself.
    for (const QUORDimension tile : {QUORDimension(), QUORDimension(80, 16)}) {
      const Page page = {NoiseImage(kSize, 3, depth), PHOTOMETRIC_RGB, COMPRESSION_DEFLATE, tile};
      const ByteVector file = damaged(page);
      EXPECT_EQ(DecodeCode(file), eQUORErrorFailed);
      for (const Configure& configure : tolerant) {
        const Image image = Decode(file, configure);
        // Row 40 lies in the piece after the damaged one, so decoding must have gone on. Row 20
        // lies inside the damage, where 16-bit samples come as 0xFFFF; no value is asked of 8-bit
        // ones.
        EXPECT_EQ(image.At(5, 40, 1), page.image.At(5, 40, 1));
        EXPECT_TRUE(depth == 8 || image.At(5, 20, 1) == 0xFFFF);
      }
    }
  }
  EXPECT_EQ(DecodeCode(damaged({NoiseImage(kSize, 3), PHOTOMETRIC_RGB, kDeflate})),
            eQUORErrorFailed);
}

// The page's only strip or tile replaced by `stream`, which goes at the end of the file.
ByteVector WithOnlyPiece(const Page& page, ByteSpan stream) {
  // Works only for a page that is stored as one strip or tile, since a single offset and a single
  // count are replaced. The old data stays in the file, with nothing pointing to it.
  ByteVector file = Libtiff::Write(page);
  const bool tiled = page.tile.width != 0;
  // The offset is the file's size before the stream is added, so this must come before the
  // insertion.
  Libtiff::OverwriteField(file, tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS,
                          static_cast<uint32_t>(file.size()));
  Libtiff::OverwriteField(file, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS,
                          static_cast<uint32_t>(stream.size()));
  file.insert(file.end(), stream.begin(), stream.end());
  return file;
}

ByteVector Deflated(ByteSpan samples) {
  // compressBound gives the most that the stream can take; compress2 then sets `size` to what it
  // did take, and the rest is cut off.
  uLongf size = compressBound(samples.size());
  ByteVector stream(size);
  EXPECT_EQ(compress2(stream.data(), &size, samples.data(), samples.size(), 6), Z_OK);
  stream.resize(size);
  return stream;
}

// A stream that ends before the pixels do fails, and one that goes on past them is cut where they
// end, so that a wrong checksum is only seen where the stream has no more than they need. That
// holds in a strip that is inflated in place and in tiles that reach beyond the image. libtiff
// reads the other scheme number, and wants whole tiles.
// The rows of `file`'s first strip or tile that libtiff's own read of all of it reproduces of
// `stored`, the samples that it holds in a sound file.
uint32_t RowsThatLibtiffReaches(ByteSpan file, const Image& stored) {
  const TemporaryFolder folder;
  WriteFile(folder / "a.tif", file);
  const Handle<TIFF> tiff(TIFFOpen((folder / "a.tif").c_str(), "r"), TIFFClose);
  const bool tiled = TIFFIsTiled(tiff.get());
  ByteVector tile(
      static_cast<size_t>(tiled ? TIFFTileSize64(tiff.get()) : TIFFStripSize64(tiff.get())));
  const auto size = static_cast<tmsize_t>(tile.size());
  // The result of the read is not looked at: for a short piece it is an error, but the rows
  // decoded before it are in the buffer, and the comparison below counts them.
  tiled ? TIFFReadEncodedTile(tiff.get(), 0, tile.data(), size)
        : TIFFReadEncodedStrip(tiff.get(), 0, tile.data(), size);
  // libtiff's samples are in the machine's order.
  const auto sample = [&](size_t index) {
    if (stored.bitDepth == 8) return uint32_t{tile[index]};
    uint16_t value = 0;
    std::memcpy(&value, &tile[2 * index], 2);
    return uint32_t{value};
  };
  // The buffer is indexed by the image's row length, so a tile must be exactly as wide as the
  // image, which holds for the tiles passed here.
  const uint32_t samplesPerRow = stored.size.width * stored.componentCount;
  // Stops at the first sample that differs. Its row number is also the number of rows that match
  // before it.
  for (uint32_t y = 0; y < stored.size.height; ++y) {
    for (uint32_t i = 0; i < samplesPerRow; ++i) {
      const uint32_t x = i / stored.componentCount, c = i % stored.componentCount;
      if (sample(size_t{y} * samplesPerRow + i) != stored.At(x, y, c)) return y;
    }
  }
  return stored.size.height;
}

// A tile larger than a first room of 4 MB is decoded into room that doubles while its data fills
// it. One whose data holds only its first rows fails; in tolerant mode the rows that libtiff
// reaches come as they were stored, whole and resized, and those past them as the rows that no
// data reached. In a strip read a scanline at a time, those repeat the row that failed.
TEST(TiffDecoder, DeliversTheRowsThatTheDataOfAShortStrileReaches) {
  // Each of 6 MB, with data for 5.
  const struct {
    const char* name;
    Page page;
    uint32_t dataRows;
    uint32_t passedOver = 0;  // A sample of a tile's row that no data reached, as delivered.
  } cases[] = {
      {"LZW RGB",
       {NoiseImage({1024, 2048}, 3), PHOTOMETRIC_RGB, COMPRESSION_LZW, {1024, 2048}},
       1712,
       0},
      {"16-bit LZW grey",
       {NoiseImage({1024, 3072}, 1, 16), kGrey, COMPRESSION_LZW, {1024, 3072}},
       2560,
       0xFFFF},
      {"PackBits RGB",
       {NoiseImage({1024, 2048}, 3), PHOTOMETRIC_RGB, COMPRESSION_PACKBITS, {1024, 2048}},
       1712,
       0},
      {"LZW RGB strip",
       {.image = NoiseImage({1024, 2048}, 3), .compression = COMPRESSION_LZW, .rowsPerStrip = 0},
       1712},
      {"16-bit LZW grey strip",
       {.image = NoiseImage({1024, 2048}, 1, 16),
        .photometric = kGrey,
        .compression = COMPRESSION_LZW,
        .rowsPerStrip = 0},
       1712},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Image& stored = c.page.image;
    // A page of only the first `dataRows` rows is written, so its stream is sound but short. Put
    // into the full page, it ends early without being corrupt.
    Page first = c.page;
    first.image =
        Image::Blank({stored.size.width, c.dataRows}, stored.componentCount, stored.bitDepth);
    // Both images have the same width and sample layout, so the first bytes of one are the first
    // rows of the other.
    std::copy_n(stored.bytes.begin(), first.image.bytes.size(), first.image.bytes.begin());
    const bool tiled = c.page.tile.width != 0;
    // The shorter tile has to hold all the rows, and libtiff writes only tiles whose sides are
    // multiples of 16: 1712 is 107 x 16 and 2560 is 160 x 16.
    if (tiled) first.tile = first.image.size;
    ByteVector firstFile = Libtiff::Write(first);
    const ByteVector file = WithOnlyPiece(c.page, Libtiff::StoredPiece(firstFile, 0));
    EXPECT_EQ(DecodeCode(file), eQUORErrorFailed);
    const uint32_t reached = RowsThatLibtiffReaches(file, stored);
    // The checks below divide the rows at this point, so they would mean nothing if libtiff
    // stopped elsewhere.
    ASSERT_EQ(reached, c.dataRows);

    const Image image = Decode(
        file, [](DecodeOptions* options) { QUORDecodeOptionsSetNoDecodeErrors(options, 1); });
    for (uint32_t y = 0; y < stored.size.height; ++y) {
      // One pixel per row is enough, in a column that moves on by 7 each row and wraps at the
      // width: row 200 looks at 1400 % 1024 = 376.
      const uint32_t x = y * 7 % stored.size.width;
      if (y < reached) {
        ASSERT_EQ(image.At(x, y, 0), stored.At(x, y, 0)) << "row " << y;
      } else if (tiled) {
        ASSERT_EQ(image.At(x, y, 0), c.passedOver) << "row " << y;
      } else if (y > reached) {
        // Row `reached` is the one that failed, and its content is not judged. The rows after it
        // must equal it byte for byte.
        ASSERT_TRUE(std::equal(image.Row(y), image.Row(y) + image.rowBytes, image.Row(reached)))
            << "row " << y;
      }
    }
    // Resized, the rows past the data reach the resampler as repeats of one row.
    constexpr QUORDimension kTarget = {40, 30};
    const Image resized = Decode(file, [&](DecodeOptions* options) {
      QUORDecodeOptionsSetNoDecodeErrors(options, 1);
      Check(QUORDecodeOptionsSetImageResampling(options, eQUORResamplingBicubic, kTarget));
    });
    // The encoder takes three components, so the fourth byte of 32-bit pixels is removed before
    // resampling and added again to the result. Grey of 16 bits goes through as it is.
    if (image.bitsPerPixel == 32) {
      Image expected = Image::Blank(kTarget, 3);
      expected.bytes = EncodeRaw(Picked(image, {0, 1, 2}), {eQUORResamplingBicubic, kTarget});
      EXPECT_EQ(resized.bytes, Picked(expected, {0, 1, 2, 3}).bytes);
    } else {
      EXPECT_EQ(resized.bytes, EncodeRaw(image, {eQUORResamplingBicubic, kTarget}));
    }
  }
}

TEST(TiffDecoder, JudgesDamagedDeflateDataByWhereItEnds) {
  const struct {
    QUORDimension size;
    QUORDimension tile;
  } arrangements[] = {{kSize, {}}, {{75, 48}, {80, 48}}, {kSize, {96, 64}}};
  // A strip of the image's size, a tile that reaches beyond the right edge only, and a tile that
  // reaches beyond the right and the bottom edge. Each page is a single piece, so one stream
  // decides the outcome.
  for (const auto& [size, tile] : arrangements) {
    const Image image = NoiseImage(size, 3);
    Image samples = Image::Blank(tile.width == 0 ? size : tile, 3);
    // Rows are copied one by one because a tile's are longer than the image's: 240 bytes against
    // 225 for a tile 80 wide.
    for (uint32_t y = 0; y < size.height; ++y) {
      std::copy_n(image.Row(y), image.rowBytes, samples.Row(y));
    }
    // The rows that hold pixels, at the tile's full width. In the tile of 96 x 64 these are 50
    // rows of 288 bytes, 14,400 of its 18,432.
    const ByteSpan visible = ByteSpan(samples.bytes).first(size.height * samples.rowBytes);
    ByteVector longer = samples.bytes;
    longer.insert(longer.end(), samples.rowBytes, 0x55);
    const ByteVector whole = Deflated(samples.bytes);
    ByteVector badChecksum = whole;
    // A zlib stream ends with its checksum, so a change to the last byte leaves the data sound and
    // makes only the check fail.
    badChecksum.back() ^= 1;
    ByteVector longerWithBadChecksum = Deflated(longer);
    longerWithBadChecksum.back() ^= 1;

    // Where the tile goes on below the image, its stream holds more than the pixels need. This is
    // what makes the library and libtiff differ on a short stream and on a wrong checksum.
    const bool below = samples.size.height > size.height;
    const QUORError kNone = eQUORErrorNone;
    const QUORError kFailed = eQUORErrorFailed;
    const struct {
      const char* name;
      ByteVector stream;
      QUORError ours;
      QUORError libtiffs;
    } cases[] = {
        {"whole", whole, kNone, kNone},
        {"cut", ByteVector(whole.begin(), whole.begin() + whole.size() / 2), kFailed, kFailed},
        {"a row short", Deflated(visible.first(visible.size() - samples.rowBytes)), kFailed,
         kFailed},
        {"only the rows in the image", Deflated(visible), kNone, below ? kFailed : kNone},
        {"a row too long", Deflated(longer), kNone, kNone},
        {"a wrong checksum", badChecksum, below ? kNone : kFailed, kFailed},
        {"too long, with a wrong checksum", longerWithBadChecksum, kNone, kNone},
    };
    for (const uint16_t compression : {kDeflate, uint16_t{COMPRESSION_DEFLATE}}) {
      for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.name << ", compression " << compression << ", tile " << tile);
        const ByteVector file =
            WithOnlyPiece({image, PHOTOMETRIC_RGB, compression, tile, 0}, c.stream);
        // The compression number selects the reader, and with it the column of expected codes.
        // Where both accept a stream, the pixels must be right as well.
        const QUORError expected = compression == kDeflate ? c.ours : c.libtiffs;
        EXPECT_EQ(DecodeCode(file), expected);
        if (expected == eQUORErrorNone) {
          EXPECT_EQ(MaxDifference(Decode(file), image), 0u);
        }
      }
    }
  }
}

// Changes a single field of a sound file so that it contradicts the data or another field. The
// right error is not enough: it has to come before memory is taken for what the field claims.
TEST(TiffDecoder, RefusesFieldsThatDoNotFitTheData) {
  const Page deflate = {NoiseImage(kSize, 3), PHOTOMETRIC_RGB, kDeflate, {}, 50};
  const Page tiled = {NoiseImage(kSize, 3), PHOTOMETRIC_RGB, kDeflate, {80, 64}};
  const Page wide = {NoiseImage(kSize, 3, 16)};
  const struct {
    const Page& page;
    uint16_t tag;
    uint32_t value;
    QUORError code;
  } cases[] = {
      {deflate, TIFFTAG_STRIPBYTECOUNTS, 0x7FFFFFFF, eQUORErrorEndOfData},
      {deflate, TIFFTAG_STRIPBYTECOUNTS, 0x80000000, eQUORErrorFailed},
      {deflate, TIFFTAG_STRIPBYTECOUNTS, 1000, eQUORErrorFailed},
      {deflate, TIFFTAG_IMAGEWIDTH, kSize.width + 1, eQUORErrorFailed},
      {deflate, TIFFTAG_PHOTOMETRIC, kCmyk, eQUORErrorFailed},
      {deflate, TIFFTAG_SAMPLESPERPIXEL, 1, eQUORErrorFailed},
      {deflate, TIFFTAG_IMAGEWIDTH, 300001, eQUORErrorInvalidDimensions},
      {tiled, TIFFTAG_TILEWIDTH, 1 << 24, eQUORErrorFailed},
      {wide, TIFFTAG_PHOTOMETRIC, kCmyk, eQUORErrorFailed},
      {wide, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP, eQUORErrorFailed},
  };
  for (const auto& c : cases) {
    ByteVector file = Libtiff::Write(c.page);
    Libtiff::OverwriteField(file, c.tag, c.value);
    // Created after the file is written and edited, so the limit of 1 MB applies to the decode
    // alone.
    const AllocationWatch watch;
    EXPECT_EQ(DecodeCode(file), c.code) << c.tag << " = " << c.value;
    EXPECT_LT(watch.PeakBytes(), 1u << 20);
  }
  // A header whose first directory is at byte 8, in a file that ends there.
  EXPECT_EQ(DecodeCode(ByteVector{'I', 'I', 42, 0, 8, 0, 0, 0}), eQUORErrorInsufficientMemory);
}

// The file is a plain RGB page that decodes without options, so the error can come only from the
// option. Each kind of option has a code of its own.
TEST(TiffDecoder, RefusesOptionsThatItDoesNotOffer) {
  const ByteVector file = Libtiff::Write({NoiseImage(kSize, 3)});
  const std::pair<Configure, QUORError> cases[] = {
      {[](DecodeOptions* o) { QUORDecodeOptionsSetPackingType(o, eQUORPackingPlanar); },
       eQUORErrorUnsupportedDecodeOptions},
      {[](DecodeOptions* o) { QUORDecodeOptionsSetColorSpace(o, eQUORColorSpaceOptionBGR); },
       eQUORErrorUnsupportedColorSpaceOption},
      {[](DecodeOptions* o) {
         QUORDecodeOptionsSetTransparency(o, eQUORTransparencyOptionDropAlpha, 0);
       },
       eQUORErrorNotSupported}};
  for (const auto& [configure, code] : cases) EXPECT_EQ(DecodeCode(file, configure), code);
}

// The handlers and the tag extender are global to the process and belong to the host. The test
// installs its own, uses the library, and then checks that they are still in place and were never
// called.
TEST(TiffDecoder, LeavesTheHostsLibtiffAlone) {
  // Static, because a lambda that captures nothing is needed to make a plain function pointer, and
  // it can still reach this.
  static int messages = 0;
  const TIFFErrorHandler count = [](const char*, const char*, va_list) { ++messages; };
  const TIFFErrorHandler errors = TIFFSetErrorHandler(count);
  const TIFFErrorHandler warnings = TIFFSetWarningHandler(count);
  const TIFFExtendProc extender = TIFFSetTagExtender(nullptr);

  ByteVector file = Libtiff::Write({SmoothImage(kSize, 3), PHOTOMETRIC_YCBCR, COMPRESSION_JPEG});
  // Opens a decoder and destroys it at once; the encoder runs next, so both have had the chance to
  // change the global state.
  Decoding{file};
  EncodeTiff(NoiseImage(kSize, 3), eQUORColorSpaceRGB);
  EXPECT_NO_THROW(Libtiff::Read(file));
  // Setting an extender returns the one before it. A null here shows that the library left none
  // behind, and the same call gives the host its own back.
  EXPECT_EQ(TIFFSetTagExtender(extender), nullptr);
  // Half a file makes libtiff report errors, and these must reach the caller as a code and not the
  // host's handler.
  file.resize(file.size() / 2);
  EXPECT_NE(DecodeCode(file), eQUORErrorNone);

  // Each call restores the earlier handler and returns the one in place until now, which must
  // still be `count`.
  EXPECT_EQ(TIFFSetErrorHandler(errors), count);
  EXPECT_EQ(TIFFSetWarningHandler(warnings), count);
  EXPECT_EQ(messages, 0);
}

}  // namespace
}  // namespace QUOR::Test
