/*
 * Encodes generated images to TIFF in memory and has libtiff read the result, so that pixels, tags
 * and page sizes are judged by a second implementation. Most tests go through EncodeTiff in one
 * call; those about pages and call order drive an Encoding by hand: describe the image, write it,
 * move to the next page, close. The table of kinds supplies the stored form that the tile test and
 * the layer test expect. The TiffPyramid tests cover the reduced layers that follow a picture.
 */
#include <gtest/gtest.h>

#include "expectations.h"
#include "support/raw_encoding.h"
#include "support/test_allocator.h"
#include "support/tiff_encoding.h"

namespace QUOR::Test {
namespace {

using Libtiff::Page;
using Sizes = std::vector<QUORDimension>;

// Neither side fills whole tiles of 128, as 150 = 128 + 22 and 70 < 128, and halving has to round:
// 150 x 70, 75 x 35, 38 x 18.
constexpr QUORDimension kSize = {150, 70};
constexpr QUORColorSpace kRgb = eQUORColorSpaceRGB;

Sizes SizesOf(ByteSpan file) {
  Sizes sizes;
  for (const Page& page : Libtiff::Read(file)) sizes.push_back(page.image.size);
  return sizes;
}

Image Resampled(const Image& image, QUORDimension size, bool hasAlpha = false) {
  Image result = Image::Blank(size, image.componentCount, image.bitDepth);
  result.bytes = EncodeRaw(image, {eQUORResamplingBicubic, size, hasAlpha});
  return result;
}

// How each kind of image is to be stored.
struct Kind {
  // For 8 bits, an ink of 200 is stored as 255 - 200 = 55, and a colour of 200 under alpha 128 as
  // 200 * 128 / 255 = 100.
  Image Stored(const Image& image) const {
    if (space == eQUORColorSpaceCMYK) return InksInverted(image);
    return hasAlpha ? Premultiplied(image) : image;
  }

  QUORColorSpace space;
  // Counts alpha as well, so RGB with alpha has 4 and grey with alpha has 2.
  uint32_t components;
  uint16_t photometric;
  bool hasAlpha = false;
};

constexpr Kind kKinds[] = {{kRgb, 3, PHOTOMETRIC_RGB},
                           {kRgb, 4, PHOTOMETRIC_RGB, true},
                           {eQUORColorSpaceCMYK, 4, PHOTOMETRIC_SEPARATED},
                           {eQUORColorSpaceWhiteIsZero, 1, PHOTOMETRIC_MINISWHITE},
                           {eQUORColorSpaceBlackIsZero, 1, PHOTOMETRIC_MINISBLACK},
                           {eQUORColorSpaceGrey, 2, PHOTOMETRIC_MINISBLACK, true}};

TEST(TiffEncoder, WritesTilesOfEveryKindFromAnyLayout) {
  for (const Kind& kind : kKinds) {
    for (const uint32_t depth : {8, 16}) {
      for (const uint32_t scheme : {eQUORTiffCompressionLZW, eQUORTiffCompressionDeflate}) {
        SCOPED_TRACE(testing::Message() << kind.space << " " << kind.components << "x" << depth);
        const Image image = NoiseImage(kSize, kind.components, depth);
        // A tile size with a zero side is expected to give tiles of 128 x 128, the same file as
        // settings that name no tile at all, which is encoded further down.
        const ByteVector file = EncodeTiff(image, kind.space, {scheme, {256, 0}});
        const Page page = Libtiff::Read(file).at(0);
        EXPECT_EQ(page.image.bytes, kind.Stored(image).bytes);
        EXPECT_EQ(page.photometric, kind.photometric);
        EXPECT_EQ(page.compression,
                  scheme == eQUORTiffCompressionLZW ? COMPRESSION_LZW : COMPRESSION_ADOBE_DEFLATE);
        EXPECT_EQ(page.tile, QUORDimension(128, 128));
        // The flag serves as the element count: one entry with alpha, none without.
        EXPECT_EQ(page.extraSamples, std::vector<uint16_t>(kind.hasAlpha, EXTRASAMPLE_ASSOCALPHA));

        // The same pixels with their components reversed and spaced differently must give an
        // identical file, so the layout of the source may leave no trace in the output.
        const std::vector<uint32_t> backwards(image.order.rbegin(), image.order.rend());
        const Image scattered = image.Rearranged(backwards, kind.components + 1, 6);
        EXPECT_EQ(EncodeTiff(scattered, kind.space, {scheme}), file);
      }
    }
  }
}

TEST(TiffEncoder, KeepsTilesInOrderAcrossBatchesAndPadsThemWithZero) {
  // 4200 columns need nine tiles of 512, which span 4608. The last tile holds 4200 - 4096 = 104
  // columns of picture and 408 of padding.
  const Image image = NoiseImage({4200, 20}, 4, 16);
  ByteVector file = EncodeTiff(image, eQUORColorSpaceCMYK, {.tile = {512, 512}});
  // Made to cover its tiles, the image shows what lies beyond its edges.
  Libtiff::OverwriteField(file, TIFFTAG_IMAGEWIDTH, 4608);
  const Image stored = Libtiff::Read(file).at(0).image;
  for (uint32_t y = 0; y < 20; y += 19) {
    // A step of 50 lands on 4200 itself, the first column of padding. The rows visited are 0 and
    // 19, the first and the last.
    for (uint32_t x = 0; x < 4608; x += 50) {
      ASSERT_EQ(stored.At(x, y, 2), x < 4200 ? 0xFFFF - image.At(x, y, 2) : 0);
    }
  }
}

TEST(TiffEncoder, WritesBitsInEveryScheme) {
  const Image bits = NoiseImage({10, 40}, 1, 1);
  const std::pair<uint32_t, uint16_t> schemes[] = {
      {eQUORTiffCompressionGroup3, COMPRESSION_CCITTFAX3},
      {eQUORTiffCompressionGroup4, COMPRESSION_CCITTFAX4},
      {eQUORTiffCompressionLZW, COMPRESSION_LZW},
      {eQUORTiffCompressionDeflate, COMPRESSION_ADOBE_DEFLATE}};
  for (const auto& [scheme, compression] : schemes) {
    const Image padded = bits.Rearranged({0}, 1, 2);
    const Page page = Libtiff::Read(EncodeTiff(padded, eQUORColorSpaceWhiteIsZero, {scheme})).at(0);
    EXPECT_EQ(MaxDifference(page.image, bits), 0u);
    EXPECT_EQ(page.compression, compression);
  }

  // One component, and the colour space left alone, is grey.
  Encoding fax = TiffEncoding({eQUORTiffCompressionGroup4});
  fax.Describe(bits);
  fax.Write(bits);
  EXPECT_EQ(Libtiff::Read(fax.Close()).at(0).photometric, PHOTOMETRIC_MINISBLACK);
}

TEST(TiffEncoder, WritesPagesThatDifferInEverything) {
  const Image images[] = {NoiseImage({20, 30}, 1), NoiseImage(kSize, 3, 16),
                          NoiseImage(kSize, 1, 1)};
  const ByteVector profile = {1, 2, 3, 4, 5, 6};
  Encoding tiff = TiffEncoding({.tile = {32, 48}});
  // Set once, ahead of the first page, yet expected in the directory of each page.
  Check(QUOREncoderSetICCProfile(tiff, profile.data(), profile.size()));
  // Taken by reference, because the address of the element gives its index in the array below.
  for (const Image& image : images) {
    // Also called before the first page, where it must not leave an empty page behind: the count
    // read back after the first image is 1.
    Check(QUOREncoderEncodeNextImage(tiff));
    tiff.Describe(image, image.componentCount == 3 ? kRgb : eQUORColorSpaceGrey);
    tiff.Write(image);
    // The page's directory went out with it, so the call reported every failure of the page.
    EXPECT_EQ(Libtiff::Read(tiff.File()).size(), &image - images + 1);
    // A page takes its image once. The second write must fail and add nothing, as the final count
    // of three pages confirms.
    EXPECT_EQ(CodeOf([&] { tiff.Write(image); }), eQUORErrorWriteFailed);
  }
  const std::vector<Page> pages = Libtiff::Read(tiff.Close());
  ASSERT_EQ(pages.size(), 3u);
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(MaxDifference(pages[i].image, images[i]), 0u);
    EXPECT_EQ(pages[i].blobs.at(TIFFTAG_ICCPROFILE), profile);
  }
}

TEST(TiffEncoder, RefusesWhatItCannotWrite) {
  const Image rgb = NoiseImage({20, 20}, 3);
  const ByteVector block(2716);
  const auto codeOf = [](const Image& image, QUORColorSpace space, const TiffSettings& settings) {
    return CodeOf([&] { EncodeTiff(image, space, settings); });
  };
  EXPECT_EQ(codeOf(rgb, kRgb, {eQUORTiffCompressionGroup4}), eQUORErrorNotSupported);
  EXPECT_EQ(codeOf(rgb, kRgb, {eQUORTiffCompressionJPEG}), eQUORErrorNotSupported);
  // The case before has no table block. This one brings a block, so that its absence cannot be the
  // reason for the refusal of 16-bit samples.
  EXPECT_EQ(codeOf(NoiseImage({20, 20}, 3, 16), kRgb,
                   {.scheme = eQUORTiffCompressionJPEG, .tableBlock = block}),
            eQUORErrorNotSupported);
  // TIFF wants tile sides that are multiples of 16, which 20 is not.
  EXPECT_EQ(codeOf(rgb, kRgb, {.tile = {20, 20}}), eQUORErrorWriteFailed);
  EXPECT_EQ(codeOf(rgb, kRgb, {.method = 10, .factor = 2}), eQUORErrorNotSupported);
  EXPECT_EQ(codeOf(rgb, eQUORColorSpaceIndexed, {}), eQUORErrorUnsupportedColorSpace);
  // CMYK without alpha takes exactly four components: three are too few here, and five too many in
  // the next case.
  EXPECT_EQ(codeOf(rgb, eQUORColorSpaceCMYK, {}), eQUORErrorInvalidArgument);
  EXPECT_EQ(codeOf(NoiseImage({20, 20}, 5), eQUORColorSpaceCMYK, {}), eQUORErrorInvalidArgument);
  // One component does not fit RGB either, but the depth is the error expected.
  EXPECT_EQ(codeOf(NoiseImage({20, 20}, 1, 4), kRgb, {}), eQUORErrorUnsupportedBitDepth);
  EXPECT_EQ(codeOf(NoiseImage({20, 20}, 3, 1), kRgb, {}), eQUORErrorUnsupportedBitDepth);

  const Encoding tiff = TiffEncoding();
  EXPECT_EQ(CodeOf([&] { tiff.Write(rgb); }), eQUORErrorFailed);
  EXPECT_EQ(QUOREncoderSetTileInfo(tiff, {20, 20}, {}, 1), eQUORErrorNotSupported);
  tiff.Describe(rgb);
  // The setter accepts alpha although the image has three components. Only the write, which finds
  // no fourth one, reports the mismatch.
  Check(QUOREncoderSetTransparencyType(tiff, eQUORTransparencyAlpha));
  EXPECT_EQ(CodeOf([&] { tiff.Write(rgb); }), eQUORErrorInvalidArgument);
}

TEST(TiffEncoder, NeverReportsAFailedHostAsSuccess) {
  const Image image = NoiseImage({40, 40}, 3);
  for (const uint32_t scheme : {eQUORTiffCompressionLZW, eQUORTiffCompressionDeflate}) {
    const TiffSettings settings = {scheme, {32, 32}, eQUORResamplingBicubic, 2, {20, 20}};
    const ByteVector expected = EncodeTiff(image, kRgb, settings);
    // CodeOf absorbs a reported failure, whatever its code. The comparison is reached only if the
    // encoder claims success, and then the file must be complete.
    const auto attempt = [&](MemoryStream& stream) {
      CodeOf([&] { EXPECT_EQ(EncodeTiff(image, kRgb, settings, &stream), expected); });
    };
    for (const auto calls : {&MemoryStream::reads, &MemoryStream::writes, &MemoryStream::seeks}) {
      // Fails call 0, then call 1, and so on, each time with a new stream. The sweep ends at the
      // first run that makes too few calls to reach the failing one, so every call of the encoding
      // has failed once by then.
      for (size_t n = 0;; ++n) {
        MemoryStream stream;
        (stream.*calls).failAt = n;
        attempt(stream);
        if (!(stream.*calls).HasFailed()) break;
      }
    }
    for (size_t n = 0;; ++n) {
      const AllocationWatch watch(n);
      MemoryStream stream;
      attempt(stream);
      if (!watch.HasFailed()) break;
    }
  }
}

TEST(TiffPyramid, ChoosesLayerSizes) {
  const Sizes custom = {{40, 30}, {90, 15}, {5, 5}, {2, 2}};
  // Each side is divided from the layer before and rounded to nearest, halves up: 125, 63, 32. A
  // side below the factor stays, as the height of 2 does under factor 3. The last layer is the
  // first to fit the minimum in both sides: 111 x 67 is still too wide for 100 x 100, 37 x 22 ends
  // the row. Custom layers keep their given order and end the same way, so 2 x 2 is dropped after
  // 5 x 5.
  const struct {
    TiffSettings settings;
    Sizes expected;
  } cases[] = {
      {{.factor = 2}, {{125, 9}, {63, 5}, {32, 3}, {16, 2}, {8, 1}, {4, 1}, {2, 1}, {1, 1}}},
      {{.factor = 3, .minimum = {100, 100}}, {{1000, 600}, {333, 200}, {111, 67}, {37, 22}}},
      {{.factor = 3, .minimum = {12, 0}}, {{37, 2}, {12, 2}, {4, 2}, {1, 2}}},
      {{.factor = 1}, {kSize}},
      {{.factor = -2}, {kSize}},
      {{.factor = 2, .layersDisabled = true}, {kSize}},
      {{.minimum = {5, 5}, .customLayers = custom}, {kSize, custom[0], custom[1], custom[2]}},
  };
  // Copies each case, so that the method can be filled in. The first expected size is also that of
  // the source.
  for (auto [settings, expected] : cases) {
    settings.method = eQUORResamplingBicubic;
    EXPECT_EQ(SizesOf(EncodeTiff(Image::Blank(expected[0], 1), eQUORColorSpaceGrey, settings)),
              expected);
  }
}

TEST(TiffPyramid, ResamplesEachLayerFromTheOneBefore) {
  const TiffSettings settings = {
      .method = eQUORResamplingBicubic, .factor = 2, .minimum = {40, 40}};
  for (const Kind& kind : kKinds) {
    for (const uint32_t depth : {8, 16}) {
      SCOPED_TRACE(testing::Message() << kind.space << " " << kind.components << "x" << depth);
      const Image image = SmoothImage(kSize, kind.components, depth);
      const Image padded = image.Rearranged(image.order, kind.components, 4);
      const std::vector<Page> pages = Libtiff::Read(EncodeTiff(padded, kind.space, settings));
      ASSERT_EQ(pages.size(), 3u);
      EXPECT_EQ(pages[0].subfileType, 0u);
      EXPECT_EQ(pages[2].subfileType, FILETYPE_REDUCEDIMAGE);
      EXPECT_EQ(pages[0].image.bytes, kind.Stored(image).bytes);
      if (kind.hasAlpha) {
        // The layer is resampled from the colours as given and multiplied by alpha afterwards, so
        // it can be matched exactly. The reference for the next layer starts from stored samples,
        // already multiplied and rounded, and can only come close.
        EXPECT_EQ(pages[1].image.bytes, Premultiplied(Resampled(image, {75, 35}, true)).bytes);
        EXPECT_GT(Psnr(pages[2].image, Resampled(pages[1].image, {38, 18})), 40);
      } else {
        EXPECT_EQ(pages[1].image.bytes, Resampled(pages[0].image, {75, 35}).bytes);
        EXPECT_EQ(pages[2].image.bytes, Resampled(pages[1].image, {38, 18}).bytes);
      }
    }
  }
}

TEST(TiffPyramid, KeepsEarlierPagesAndTheirOrder) {
  Encoding tiff = TiffEncoding({.method = eQUORResamplingCubic, .factor = 2, .minimum = {20, 20}});
  // Each page is followed by its own layers before the next page begins. Side 64 ends at 16, the
  // first to fit 20, while 100 passes 25 and ends at 13.
  for (const uint32_t side : {64, 30, 100}) {
    const Image image = NoiseImage({side, 16}, 3);
    tiff.Describe(image);
    tiff.Write(image);
    Check(QUOREncoderEncodeNextImage(tiff));
  }
  const Sizes expected = {{64, 16},  {32, 8}, {16, 4}, {30, 16}, {15, 8},
                          {100, 16}, {50, 8}, {25, 4}, {13, 2}};
  EXPECT_EQ(SizesOf(tiff.File()), expected);
  EXPECT_EQ(SizesOf(tiff.Close()), expected);
}

TEST(TiffPyramid, StopsWhenTheHostAsks) {
  QUORProgressCallback callback;
  // 8 x 8 halves to 4, 2 and 1, hence a total of 4. Returning false at stopAt ends the pyramid
  // without an error, and the file must close with the pages finished so far.
  callback.progress = [](void* stopAt, uint32_t done, uint32_t total) {
    EXPECT_EQ(total, 4u);
    return done != *static_cast<uint32_t*>(stopAt);
  };
  const Image image = NoiseImage({8, 8}, 3);
  for (uint32_t stopAt = 1; stopAt <= 4; ++stopAt) {
    Encoding tiff = TiffEncoding({.method = eQUORResamplingBicubic, .factor = 2});
    Check(QUOREncoderRegisterProgressCallback(tiff, callback, &stopAt));
    tiff.Describe(image);
    tiff.Write(image);
    EXPECT_EQ(SizesOf(tiff.Close()).size(), stopAt);
  }
}

}  // namespace
}  // namespace QUOR::Test
