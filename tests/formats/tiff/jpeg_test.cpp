/*
 * Tests JPEG data inside TIFF in both directions. For reading, libtiff writes strips or tiles, and
 * the library's decoding is compared with libtiff's own, with a separate resampling of the same
 * picture, or with the error expected for damaged files. For writing, Transcoding takes the
 * coefficients of a JPEG file out of a decoder and hands them band by band to a TIFF encoder,
 * without going through pixels. There the tables, image size and colour space must be set before
 * the first band, and the bands must follow in order. Libtiff and libjpeg then judge the outcome.
 */
#include <gtest/gtest.h>

#include "expectations.h"
#include "support/libjpeg_judge.h"
#include "support/raw_encoding.h"
#include "support/tiff_encoding.h"

namespace QUOR::Test {
namespace {

using Libtiff::Page;

// Tiles of 128 x 64 cover this in three columns and three rows, the last ones partly filled: 300 =
// 2 * 128 + 44 and 150 = 2 * 64 + 22.
constexpr QUORDimension kSize = {300, 150};
constexpr QUORDimension kTile = {128, 64};

Page JpegPage(uint32_t components, uint16_t photometric, QUORDimension subsampling = {1, 1}) {
  return {.image = SmoothImage(kSize, components),
          .photometric = photometric,
          .compression = COMPRESSION_JPEG,
          .tile = kTile,
          .subsampling = subsampling};
}

// Scales 2, 4 and 8 stand for a half, a quarter and an eighth, but 6 stands for six eighths. The
// target is the final size, reached by resampling whatever the reduced decoding leaves.
Configure Reduce(uint8_t scale, QUORDimension target) {
  return [=](DecodeOptions* options) {
    Check(QUORDecodeOptionsSetImageResampling(options, eQUORResamplingCubic, target));
    Check(QUORDecodeOptionsSetDirectDecode(options, scale));
  };
}

// The two decoders round differently. And libjpeg interpolates the chroma that ours replicates, at
// the last row and column with the black beyond them.
void ExpectSamePicture(const Image& ours, const Image& theirs, bool subsampled = false) {
  // The first limit bounds the worst single sample, the second the picture as a whole, so the wide
  // allowance for chroma edges cannot hide a general deviation.
  EXPECT_LE(MaxDifference(ours, theirs), subsampled ? 48u : 4u);
  EXPECT_GT(Psnr(ours, theirs), subsampled ? 36 : 48);
}

TEST(TiffJpegReading, DeliversWhatLibtiffDoes) {
  Page withAlpha = JpegPage(4, PHOTOMETRIC_RGB);
  withAlpha.extraSamples = {EXTRASAMPLE_UNASSALPHA};
  for (Page page : {JpegPage(1, PHOTOMETRIC_MINISBLACK), JpegPage(3, PHOTOMETRIC_RGB), withAlpha,
                    JpegPage(3, PHOTOMETRIC_YCBCR), JpegPage(3, PHOTOMETRIC_YCBCR, {2, 1}),
                    JpegPage(3, PHOTOMETRIC_YCBCR, {2, 2}), JpegPage(4, PHOTOMETRIC_SEPARATED)}) {
    // Bit 0 chooses tiles or strips, bit 1 whether the pieces share their JPEG tables, so the four
    // values cover each combination.
    for (int bits = 0; bits < 4; ++bits) {
      SCOPED_TRACE(testing::Message()
                   << page.photometric << " " << page.subsampling << " " << bits);
      page.tile = bits & 1 ? kTile : QUORDimension();
      page.sharedJpegTables = bits & 2;
      const ByteVector file = Libtiff::Write(page);
      const Image ours = Decode(file), theirs = Libtiff::Read(file)[0].image;
      if (page.photometric == PHOTOMETRIC_SEPARATED) {
        // The library delivers CMYK in the opposite sense to the stored samples that libtiff
        // returns.
        ExpectSamePicture(ours, InksInverted(theirs));
      } else {
        ExpectSamePicture(ours, theirs, page.subsampling.width > 1);
        // A buffer of 70 rows has room for one row of 64-high tiles but not for two. Decoding in
        // such bands must give the same bytes as decoding at once.
        EXPECT_EQ(Decoding(file).FillInBands(70 * ours.rowBytes).bytes, ours.bytes);
      }
    }
  }
}

TEST(TiffJpegReading, ConvertsToRgbAndAddsAlpha) {
  const auto both = [](DecodeOptions* options) {
    WantRgb(options);
    AddAlpha(options);
  };
  const ByteVector grey = Libtiff::Write(JpegPage(1, PHOTOMETRIC_MINISBLACK));
  // Index 1 lies past the only grey component, so Picked fills in opaque: a grey of 90 becomes 90,
  // 90, 90, 255.
  EXPECT_EQ(Decode(grey, both).bytes, Picked(Decode(grey), {0, 0, 0, 1}).bytes);
  EXPECT_EQ(Decode(grey, AddAlpha).bytes, Picked(Decode(grey), {0, 1}).bytes);
  const ByteVector rgb = Libtiff::Write(JpegPage(3, PHOTOMETRIC_RGB));
  EXPECT_EQ(Decode(rgb, both).bytes, Picked(Decode(rgb), {0, 1, 2, 3}).bytes);
  const ByteVector cmyk = Libtiff::Write(JpegPage(4, PHOTOMETRIC_SEPARATED));
  ExpectSamePicture(Decode(cmyk, WantRgb), Libtiff::ReadRgba(cmyk));
}

TEST(TiffJpegReading, ReducesTilesBeforeResampling) {
  constexpr QUORDimension kTarget = {30, 15};
  for (const Page& page : {JpegPage(3, PHOTOMETRIC_YCBCR, {2, 2}), JpegPage(3, PHOTOMETRIC_RGB),
                           JpegPage(1, PHOTOMETRIC_MINISBLACK)}) {
    const ByteVector file = Libtiff::Write(page);
    EXPECT_TRUE(QUORDecoderGetDirectDecode(Decoding(file), eQUORFormatTIFF));
    for (const uint32_t eighths : {1, 2, 4, 6}) {
      SCOPED_TRACE(eighths);
      // Turns eighths into the scale argument: 1 becomes 8, 2 becomes 4, 4 becomes 2, and 6 stays
      // 6.
      const uint8_t scale = eighths == 6 ? eighths : 8 / eighths;
      // With the reduced size for a target, the tiles come as they were decoded.
      const QUORDimension size = {kSize.width * eighths / 8, kSize.height * eighths / 8};
      const Image reduced = Decode(file, Reduce(scale, size));
      Image expected = Image::Blank(size, page.image.componentCount);
      // The division dropped a remainder, so the reference is cropped to what the reduced size
      // covers. At one eighth, 300 x 150 becomes 37 x 18, which stands for 296 x 144 of the
      // source.
      expected.bytes =
          EncodeRaw(page.image.Cropped({}, {size.width * 8 / eighths, size.height * 8 / eighths}),
                    {eQUORResamplingCubic, size});
      // A loose limit, since reduction inside the JPEG decoder filters differently from cubic
      // resampling. The comparison after it is exact: a smaller target must equal the reduced
      // picture resampled.
      EXPECT_GT(Psnr(reduced, expected), 24);
      EXPECT_EQ(Decode(file, Reduce(scale, kTarget)).bytes,
                EncodeRaw(reduced, {eQUORResamplingCubic, kTarget}));
      // Without a target the scale has no effect, and the picture comes in full size.
      EXPECT_EQ(Decode(file, Reduce(scale, {})).bytes, Decode(file).bytes);
    }
    EXPECT_EQ(DecodeCode(file, Reduce(3, kTarget)), eQUORErrorFailed);
  }
  // Frames that the engine cannot reduce are decoded whole, and then resampled all the way.
  const auto resample = [&](DecodeOptions* options) {
    Check(QUORDecodeOptionsSetImageResampling(options, eQUORResamplingCubic, kTarget));
  };
  for (const Page& page : {JpegPage(3, PHOTOMETRIC_YCBCR, {2, 1}), Page{NoiseImage(kSize, 3)}}) {
    const ByteVector file = Libtiff::Write(page);
    EXPECT_FALSE(QUORDecoderGetDirectDecode(Decoding(file), eQUORFormatTIFF));
    const Image whole = Decode(file, resample);
    // Asking for a reduction here is not an error. Each scale must give the bytes of the plain
    // resampling.
    for (const uint8_t scale : {2, 4, 6, 8}) {
      EXPECT_EQ(Decode(file, Reduce(scale, kTarget)).bytes, whole.bytes) << int{scale};
    }
    const Image theirs = Libtiff::Read(file).at(0).image;
    Image expected = Image::Blank(kTarget, theirs.componentCount);
    expected.bytes = EncodeRaw(theirs, {eQUORResamplingCubic, kTarget});
    EXPECT_GT(Psnr(whole, expected), 40);
  }
}

TEST(TiffJpegReading, RefusesDataThatDoesNotFitItsPlace) {
  const std::pair<uint16_t, uint32_t> changes[] = {
      {TIFFTAG_TILEWIDTH, 112}, {TIFFTAG_TILEWIDTH, 144},     {TIFFTAG_TILELENGTH, 50},
      {TIFFTAG_TILELENGTH, 70}, {TIFFTAG_SAMPLESPERPIXEL, 4}, {TIFFTAG_PHOTOMETRIC, 0}};
  // Each change makes the directory contradict the JPEG frames, which were coded as 128 x 64 tiles
  // of three components. Sides that are too small and too large are both tried. A new file is
  // written each time, so the changes do not add up.
  for (const auto& [tag, value] : changes) {
    ByteVector file = Libtiff::Write(JpegPage(3, PHOTOMETRIC_RGB));
    Libtiff::OverwriteField(file, TIFFTAG_BITSPERSAMPLE, 8);
    Libtiff::OverwriteField(file, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
    Libtiff::OverwriteField(file, tag, value);
    EXPECT_EQ(DecodeCode(file), eQUORErrorFailed) << tag << " = " << value;
  }
  Page planar = JpegPage(3, PHOTOMETRIC_RGB);
  planar.separatePlanes = true;
  EXPECT_EQ(DecodeCode(Libtiff::Write(planar)), eQUORErrorFailed);
}

// Strips and rows of tiles whose band passes what is decoded whole for a resampler: 17 MB.
Page TallPage(QUORDimension size, uint32_t components, uint16_t photometric,
              QUORDimension subsampling = {1, 1}) {
  // One strip holds the full height, so a band is the entire picture: 3300 x 5200 in grey and 1100
  // x 5200 in three components both come to 17,160,000 bytes.
  return {.image = SmoothImage(size, components),
          .photometric = photometric,
          .compression = COMPRESSION_JPEG,
          .rowsPerStrip = size.height,
          .subsampling = subsampling};
}

Configure Resample(QUORResamplingMethod method, QUORDimension target) {
  return [=](DecodeOptions* options) {
    Check(QUORDecodeOptionsSetImageResampling(options, method, target));
  };
}

constexpr QUORDimension kTallTarget = {97, 131};

TEST(TiffJpegReading, ResamplesTallStripsAndTilesAsTheirWholeDecode) {
  Page tiles = TallPage({1100, 5200}, 3, PHOTOMETRIC_YCBCR);
  // Three tiles side by side in a single row, each 16 rows taller than the picture, so the padding
  // below must not reach the resampler.
  tiles.tile = {512, 5216};
  for (const Page& page : {TallPage({3300, 5200}, 1, PHOTOMETRIC_MINISBLACK),
                           TallPage({1100, 5200}, 3, PHOTOMETRIC_YCBCR),
                           TallPage({1100, 5200}, 3, PHOTOMETRIC_YCBCR, {2, 2}), tiles}) {
    SCOPED_TRACE(testing::Message()
                 << page.photometric << " " << page.subsampling << " " << page.tile);
    const ByteVector file = Libtiff::Write(page);
    const Image whole = Decode(file);
    for (const QUORResamplingMethod method :
         {eQUORResamplingCubic, eQUORResamplingLanczosParallel}) {
      // Must match to the byte, so feeding the resampler piece by piece may leave no seam,
      // whichever method is used.
      EXPECT_EQ(Decode(file, Resample(method, kTallTarget)).bytes,
                EncodeRaw(whole, {method, kTallTarget}));
    }
  }
  // Each tile reduced by its own engine.
  const ByteVector file = Libtiff::Write(tiles);
  // Half of 1100 x 5200, so this is the reduced picture as decoded, and the reference for the
  // smaller target.
  const Image reduced = Decode(file, Reduce(2, {550, 2600}));
  EXPECT_EQ(Decode(file, Reduce(2, kTallTarget)).bytes,
            EncodeRaw(reduced, {eQUORResamplingCubic, kTallTarget}));
}

// Strict reading fails at the first damage; tolerant reading makes the rows past the data white.
TEST(TiffJpegReading, ResamplesACutTallStripAsFarAsItsDataGoes) {
  ByteVector file = Libtiff::Write(TallPage({3300, 5200}, 1, PHOTOMETRIC_MINISBLACK));
  const Image sound = Decode(file, Resample(eQUORResamplingCubic, kTallTarget));
  // With one strip the field is a single number. Halving it hides the second half of the data
  // without touching the bytes themselves.
  Libtiff::OverwriteField(file, TIFFTAG_STRIPBYTECOUNTS,
                          static_cast<uint32_t>(Libtiff::StoredPiece(file, 0).size() / 2));
  EXPECT_EQ(DecodeCode(file, Resample(eQUORResamplingCubic, kTallTarget)), eQUORErrorFailed);
  const Image tolerated = Decode(file, [](DecodeOptions* options) {
    Resample(eQUORResamplingCubic, kTallTarget)(options);
    QUORDecodeOptionsSetIntValue(options, eQUORFormatTIFF, eQUORTiffDecodeStopOnError, 0);
  });
  // How many rows half of the data covers depends on the coder, so only ten of the 131 rows are
  // checked at either end, well away from the cut: the first must be unharmed, the last white.
  const size_t rowBytes = tolerated.rowBytes;
  EXPECT_TRUE(std::equal(sound.bytes.begin(), sound.bytes.begin() + 10 * rowBytes,
                         tolerated.bytes.begin()));
  EXPECT_TRUE(std::all_of(tolerated.bytes.end() - 10 * rowBytes, tolerated.bytes.end(),
                          [](uint8_t sample) { return sample == 0xFF; }));
}

ByteVector JpegFile(uint32_t components, const Libjpeg::WriteOptions& options) {
  return Libjpeg::Write(
      {kSize.width, kSize.height, components, SmoothImage(kSize, components).bytes}, options);
}

// The engine rounds colours another way in the last columns of a frame, where no whole vector fits.
void ExpectSameDecoding(ByteSpan tiff, ByteSpan jpeg) {
  // 300 / 16 * 16 = 288 columns must agree exactly, while the remaining 12 may be off by one.
  const QUORDimension inVectors = {kSize.width / 16 * 16, kSize.height};
  const Image a = Decode(tiff), b = Decode(jpeg);
  EXPECT_EQ(MaxDifference(a.Cropped({}, inVectors), b.Cropped({}, inVectors)), 0u);
  EXPECT_LE(MaxDifference(a, b), 1u);
}

// A JPEG file's coefficients, and a TIFF encoder that is ready for them.
struct Transcoding {
  explicit Transcoding(ByteSpan file, TiffSettings settings = {})
      : jpeg(file, AskForCoefficients), tiff(TiffEncoding(Completed(std::move(settings)))) {
    // A progressive file refuses the budget, and comes in one band.
    const uint32_t paddedWidth = (kSize.width + 31) / 32 * 32;
    QUORDecoderSetMaxTileBufferSize(
        jpeg, paddedWidth * kTile.height * 2 * jpeg.Ask(QUORDecoderGetComponentCount));
    Check(QUOREncoderSetImageSize(tiff, kSize));
    Check(QUOREncoderSetColorSpace(tiff, jpeg.Ask(QUORDecoderGetColorSpace)));
  }

  // Planar packing gives a buffer for each component, which is the form in which MoveBand passes
  // them on.
  static void AskForCoefficients(DecodeOptions* options) {
    Check(QUORDecodeOptionsSetPackingType(options, eQUORPackingPlanar));
    Check(QUORDecodeOptionsSetIntValue(options, eQUORFormatJPEG, eQUORJpegDecodeCoefficients, 1));
  }

  // Scheme and tile are imposed on every test, but a table block that the caller supplies is kept.
  // That lets a test hand over an altered one; otherwise the block comes from the JPEG file
  // itself.
  TiffSettings Completed(TiffSettings settings) const {
    settings.scheme = eQUORTiffCompressionJPEG;
    settings.tile = kTile;
    if (settings.tableBlock.empty()) {
      settings.tableBlock = jpeg.Blob(eQUORFormatJPEG, eQUORJpegBlobTables).value();
    }
    return settings;
  }

  // Answers whether there are more.
  bool MoveBand(uint32_t misplacement = 0) const {
    QUORDimension size;
    auto origin = jpeg.Ask<QUORPoint>(QUORDecoderGetTileInfo, &size);
    origin.y += misplacement;
    const std::vector<Image> planes = jpeg.FillParts();
    std::vector<const void*> buffers;
    // These pointers lead into planes, which must therefore live until the write below has
    // returned.
    for (const Image& plane : planes) buffers.push_back(plane.bytes.data());
    // The encoder has to be told place, size and kind of a band before its buffers arrive.
    Check(QUOREncoderSetTileInfo(tiff, size, origin, eQUORTiffBandCoefficients));
    Check(QUOREncoderWritePixelPartBuffers(tiff, buffers.data(), buffers.size()));
    return jpeg.Ask(QUORDecoderDecodeNextTile);
  }

  void MovePage() const {
    while (MoveBand()) continue;
    // Ends the page, so that whatever is described next goes to a new one.
    Check(QUOREncoderEncodeNextImage(tiff));
  }

  // Must stay declared before tiff. Members are initialised in this order, and the initialiser of
  // tiff calls Completed, which reads the tables from jpeg.
  Decoding jpeg;
  Encoding tiff;
};

TEST(TiffJpegWriting, MovesThePictureIntoTilesWithoutLoss) {
  const std::pair<uint32_t, Libjpeg::WriteOptions> cases[] = {
      {1, {}},
      {3, {}},
      {3, {.sampling = {{2, 1}}}},
      {3, {.sampling = {{2, 2}}}},
      {3, {.sampling = {{2, 2}}, .optimize = true}},
      {3, {.quality = 100, .optimize = true}},
      {3, {.progressive = true}},
      {4, {}}};
  for (const auto& [components, options] : cases) {
    // An empty list means the default sampling. Only the luma factors are needed, as they are what
    // TIFF states.
    const Libjpeg::Sampling luma =
        options.sampling.empty() ? Libjpeg::Sampling() : options.sampling[0];
    SCOPED_TRACE(testing::Message() << components << " in " << luma.h << " x " << luma.v);
    const ByteVector jpeg = JpegFile(components, options);
    Transcoding transcoding(jpeg);
    transcoding.MovePage();
    const ByteVector file = transcoding.tiff.Close();

    const Page page = Libtiff::Read(file).at(0);
    EXPECT_EQ(page.compression, COMPRESSION_JPEG);
    EXPECT_EQ(page.subsampling, QUORDimension(luma.h, luma.v));
    Image expected = Image::Blank(kSize, components);
    expected.bytes = Libjpeg::Read(jpeg, {.fancyUpsampling = true}).samples;
    // Interpolated chroma differs at the edges of tiles.
    EXPECT_LE(MaxDifference(page.image, expected), luma.h > 1 ? 12u : 0u);
    if (components != 4) {
      ExpectSameDecoding(file, jpeg);
    }
  }
}

// Cb and Cr get a table each, or the first table loses its end of block.
TEST(TiffJpegWriting, FallsBackOnItsOwnHuffmanTables) {
  constexpr size_t kFirstAcSymbols = 1683, kAcSharing = 2707;
  const ByteVector jpeg = JpegFile(3, {});
  const ByteVector block = Decoding(jpeg).Blob(eQUORFormatJPEG, eQUORJpegBlobTables).value();
  for (const auto& [offset, value] : {std::pair(kAcSharing + 2, 2), {kFirstAcSymbols + 3, 0xFB}}) {
    TiffSettings settings = {.tableBlock = block};
    // The altered block is not empty, so Completed passes it on instead of taking a sound one from
    // the file.
    settings.tableBlock[offset] = value;
    Transcoding transcoding(jpeg, settings);
    transcoding.MovePage();
    // Huffman tables only govern how coefficients are packed into bits. Other tables must
    // therefore still yield exactly the same samples.
    EXPECT_EQ(Libtiff::Read(transcoding.tiff.Close()).at(0).image.bytes,
              Libjpeg::Read(jpeg).samples);
  }
}

TEST(TiffJpegWriting, IsFollowedByAPyramidOfPixels) {
  const ByteVector jpeg = JpegFile(3, {.sampling = {{2, 2}}});
  // Half of 300 x 150: the caller supplies the first reduced layer as pixels, since the page above
  // it was never decoded to any.
  const Image top = SmoothImage({150, 75}, 3);
  for (const bool disabled : {false, true}) {
    Transcoding transcoding(jpeg, {.method = eQUORResamplingBicubic,
                                   .factor = 2,
                                   .minimum = {40, 40},
                                   .layersDisabled = disabled});
    transcoding.MovePage();
    transcoding.tiff.Describe(top);
    // The encoder derives the remaining layers from this one: 150 x 75, then 75 x 38, then 38 x
    // 19, which fits the minimum of 40. With the JPEG page that makes four. If layers are
    // disabled, the write still succeeds but adds no page.
    transcoding.tiff.Write(top);

    const ByteVector file = transcoding.tiff.Close();
    const std::vector<Page> pages = Libtiff::Read(file);
    ASSERT_EQ(pages.size(), disabled ? 1u : 4u);
    EXPECT_EQ(pages[0].subfileType, 0u);
    ExpectSameDecoding(file, jpeg);
    if (disabled) continue;
    EXPECT_EQ(pages[1].image.bytes, top.bytes);
    // The settings ask for JPEG, yet the layers made from pixels are stored with Deflate.
    EXPECT_EQ(pages[1].compression, COMPRESSION_ADOBE_DEFLATE);
    EXPECT_EQ(pages[1].subfileType, FILETYPE_REDUCEDIMAGE);
    EXPECT_EQ(pages[3].image.size, QUORDimension(38, 19));
  }
}

// TIFF states the sampling of YCbCr by the luma factors alone, the vertical one no larger than the
// other, and libtiff refuses the tiles of other components that are not 1 x 1, but for grey. The
// engine codes no factor of 4. Such sources are refused at their first band.
TEST(TiffJpegWriting, RefusesSamplingThatTiffCannotState) {
  const std::pair<uint32_t, std::vector<Libjpeg::Sampling>> cases[] = {
      {3, {{1, 2}}},
      {3, {{2, 2}, {1, 1}, {2, 1}}},
      {3, {{1, 1}, {2, 2}, {2, 2}}},
      {3, {{4, 1}}},
      {3, {{4, 2}}},
      {4, {{2, 2}}},
  };
  for (const auto& [components, sampling] : cases) {
    SCOPED_TRACE(testing::Message() << components << " in " << sampling[0].h << " x "
                                    << sampling[0].v << ", " << sampling.size());
    const Transcoding transcoding(JpegFile(components, {.sampling = sampling}));
    // Setting up the encoder succeeds for these files, so the refusal has to come from the band.
    EXPECT_EQ(CodeOf([&] { transcoding.MoveBand(); }), eQUORErrorNotSupported);
  }
}

TEST(TiffJpegWriting, RefusesBandsOutOfTurn) {
  const ByteVector jpeg = JpegFile(3, {});
  const Transcoding transcoding(jpeg);
  ASSERT_TRUE(transcoding.MoveBand());
  // The second band is due at row 64 but is announced at row 128, which would leave a gap of one
  // row of tiles.
  EXPECT_EQ(CodeOf([&] { transcoding.MoveBand(kTile.height); }), eQUORErrorInvalidArgument);
  // Going back to pixels is accepted as a setting. The page already holds a band of coefficients,
  // however, so the write of pixels is what must fail.
  Check(QUOREncoderSetTileInfo(transcoding.tiff, {}, {}, eQUORTiffBandPixels));
  const Image pixels = NoiseImage(kSize, 3);
  transcoding.tiff.Describe(pixels);
  EXPECT_EQ(CodeOf([&] { transcoding.tiff.Write(pixels); }), eQUORErrorWriteFailed);
}

}  // namespace
}  // namespace QUOR::Test
