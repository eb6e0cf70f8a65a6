/*
 * Encodes images as PNG along several roads, serial, parallel, interlaced and in bands, and checks
 * the files with libpng, with pngcheck and chunk by chunk. A ConfigurePng passed to PngEncoding
 * sets the options. A whole image goes through Encode, while bands need DescribeColors,
 * QUOREncoderWriteHeader, WriteRows from top to bottom and QUOREncoderFinishEncoding before Close
 * gives the bytes. Serial and interlaced files of plain pixels have to equal those of libpng byte
 * for byte; parallel ones have to agree in filtered rows and pixels.
 */
#include <zlib.h>

#include "png_helpers.h"
#include "support/files.h"
#include "support/raw_encoding.h"
#include "support/samples.h"

namespace QUOR::Test {
namespace {

using testing::ElementsAre;
using testing::SizeIs;

void Serial(PngEncodeOptions*) {}
void Parallel(PngEncodeOptions* options) { Check(QUORPngEncodeOptionsParallelPngEncode(options)); }
void Interlaced(PngEncodeOptions* options) {
  Check(QUORPngEncodeOptionsSetInterlaced(options, eQUORPngInterlaceAdam7));
}
void AttemptPalette(PngEncodeOptions* options) {
  Check(QUORPngEncodeOptionsSetAttemptPaletteCreation(options, 1));
}
ConfigurePng ForcePalette(uint32_t method, uint16_t colors) {
  return [=](PngEncodeOptions* options) {
    Check(QUORPngEncodeOptionsSetForcedPaletteCreation(options, method, colors));
  };
}

// Runs pngcheck once, at the end of a test, over all files that the test has made.
class PngEncoder : public testing::Test {
 protected:
  // Hands the file back unchanged, so that it can be wrapped around an encoding inside an
  // expectation. The number in the name keeps the files of one test apart.
  ByteVector Checked(ByteVector file) {
    const Path path = folder_ / (std::to_string(count_++) + ".png");
    WriteFile(path, file);
    paths_ += " '" + path.string() + "'";
    return file;
  }

  // Runs while folder_ still exists, since members are destroyed after TearDown. A test that
  // checked no file has no path to pass, and skips the tool.
  void TearDown() override {
    if (count_ == 0) return;
    const ToolResult result = RunTool("pngcheck -q" + paths_);
    EXPECT_TRUE(result.succeeded) << result.output;
  }

 private:
  TemporaryFolder folder_;
  std::string paths_;
  int count_ = 0;
};

ByteVector EncodeInBands(const Image& image, uint32_t rows) {
  PngEncoding encoding;
  encoding.DescribeColors(image);
  Check(QUOREncoderWriteHeader(encoding));
  for (uint32_t y = 0; y < image.size.height; y += rows) {
    // The last band takes what is left: 130 rows in bands of 7 make 18 full bands and one of 4.
    Check(encoding.WriteRows(image, y, std::min(rows, image.size.height - y)));
  }
  Check(QUOREncoderFinishEncoding(encoding));
  return encoding.Close();
}

// Undoes the compression but not the filters, so two files can be compared by the filter chosen
// for each row even when their deflate streams differ. The IDAT bodies are joined first, since
// together they form one zlib stream.
ByteVector FilteredRows(ByteSpan file, const Image& image) {
  ByteVector stream;
  for (const ByteVector& data : ChunksNamed(file, "IDAT")) {
    stream.insert(stream.end(), data.begin(), data.end());
  }
  // One filter byte precedes each row. The image has to be free of padding for this sum to be
  // right.
  ByteVector rows(image.bytes.size() + image.size.height);
  uLongf size = rows.size();
  EXPECT_EQ(uncompress(rows.data(), &size, stream.data(), stream.size()), Z_OK);
  return rows;
}

// Bounds the number of colours: 0xC0 leaves four values a sample, hence at most 64 colours for
// three samples, and 0x80 leaves two, hence at most 16 for four.
Image WithFewValues(Image image, uint8_t mask) {
  for (uint8_t& byte : image.bytes) byte &= mask;
  return image;
}

TEST_F(PngEncoder, EveryLayoutComesBackByEveryRoad) {
  struct Layout {
    std::vector<uint32_t> order;
    uint32_t samplesPerPixel;
  };
  const Layout layouts[] = {
      {{0}, 1},          {{0}, 2},          {{1}, 2},          {{0, 1}, 2},      {{1, 0}, 2},
      {{0, 1, 2}, 3},    {{2, 1, 0}, 3},    {{0, 1, 2}, 4},    {{1, 2, 3}, 4},   {{3, 2, 1}, 4},
      {{0, 1, 2, 3}, 4}, {{2, 1, 0, 3}, 4}, {{1, 2, 3, 0}, 4}, {{3, 2, 1, 0}, 4}};
  for (const Layout& layout : layouts) {
    for (const uint32_t depth : {8, 16}) {
      SCOPED_TRACE(testing::PrintToString(layout.order) + std::to_string(depth));
      // The height of 130 is enough for the parallel road, which an image of 127 rows does not
      // take.
      const Image natural = SmoothImage({21, 130}, layout.order.size(), depth);
      const Image image = natural.Rearranged(layout.order, layout.samplesPerPixel, 3);
      EXPECT_EQ(Checked(PngEncoding().Encode(image)), WriteWithLibpng(natural));
      EXPECT_EQ(EncodeInBands(image, 7), WriteWithLibpng(natural));
      EXPECT_EQ(Checked(PngEncoding(Interlaced).Encode(image)), WriteWithLibpng(natural, true));
      EXPECT_EQ(ReadWithLibpng(Checked(PngEncoding(Parallel).Encode(image))).bytes, natural.bytes);
    }
  }
}

TEST_F(PngEncoder, ParallelBandsAreFilteredAsLibpngFiltersThem) {
  const Image image = Photograph().Cropped({900, 700}, {200, 128});
  // Goes one past the last named filter, a value that the setter accepts as well.
  for (uint32_t type = eQUORPngFilterOff; type <= eQUORPngFilterAll + 1; ++type) {
    const auto encode = [&](const ConfigurePng& road) {
      return PngEncoding([&](PngEncodeOptions* options) {
               road(options);
               Check(QUORPngEncodeOptionsSetFilterType(options, type));
             })
          .Encode(image);
    };
    const ByteVector serial = encode(Serial);
    const ByteVector parallel = Checked(encode(Parallel));
    // Shows that the parallel road was taken at all. Were both files the same, the comparison of
    // filtered rows would prove nothing.
    EXPECT_NE(parallel, serial);
    EXPECT_TRUE(FilteredRows(parallel, image) == FilteredRows(serial, image)) << type;
  }
  // One row short of 128: the parallel option is set, but the file comes out as libpng writes it.
  const Image tooShort = image.Cropped({}, {200, 127});
  EXPECT_EQ(PngEncoding(Parallel).Encode(tooShort), WriteWithLibpng(tooShort));
}

TEST_F(PngEncoder, ParallelBandsThatDoNotShrinkGetAChunkEach) {
  // Larger than a batch of eight processors.
  const Image image = NoiseImage({6000, 751}, 4);
  // Level 0 stores the data, so the bands do not shrink. The 251 chunks expected for 751 rows
  // agree with bands of three rows: 250 of them and one row over.
  const ByteVector file =
      Checked(PngEncoding([](PngEncodeOptions* options) {
                Parallel(options);
                Check(QUORPngEncodeOptionsSetCompressionLevel(options, 0));
                Check(QUORPngEncodeOptionsSetFilterType(options, eQUORPngFilterUp));
              }).Encode(image));
  EXPECT_THAT(ChunksNamed(file, "IDAT"), SizeIs(251));
  EXPECT_TRUE(ReadWithLibpng(file).bytes == image.bytes);
}

TEST_F(PngEncoder, WritesTheHostsPaletteWithExactlyOneTransparentEntry) {
  const ByteVector entries = NoiseImage({256, 1}, 3).bytes;
  const Image indices = NoiseImage({30, 130}, 1);
  const uint32_t depths[] = {8, 8, 8};
  for (const uint32_t clear : {0, 5, 255}) {
    PngEncoding encoding(clear == 0 ? Interlaced : clear == 5 ? Parallel : Serial);
    encoding.Describe(indices, eQUORColorSpaceIndexed);
    // The first of three refusals that may not spoil the encoder: indices without a palette, a
    // header for writing them in bands, and resampling, which has no meaning for indices. Once the
    // resampling is undone, the same encoder has to write the file.
    EXPECT_EQ(CodeOf([&] { encoding.Write(indices); }), eQUORErrorFailed);
    Check(QUOREncoderSetPaletteInfo(encoding, 256, 3, 0, depths, 8, entries.data()));
    Check(QUOREncoderSetPaletteFullyTransparentIndex(encoding, clear));
    EXPECT_EQ(QUOREncoderWriteHeader(encoding), eQUORErrorUnsupportedColorSpace);
    Check(QUOREncoderSetImageResampling(encoding, eQUORResamplingBicubic, {9, 9}));
    EXPECT_EQ(CodeOf([&] { encoding.Write(indices); }), eQUORErrorNotSupported);
    Check(QUOREncoderSetImageResampling(encoding, eQUORResamplingNone, {}));
    encoding.Write(indices);

    const ByteVector file = Checked(encoding.Close());
    // tRNS ends with the transparent entry, because the entries behind it count as opaque: for 5
    // it is five bytes of 255 and a 0.
    ByteVector alphas(clear, 255);
    alphas.push_back(0);
    EXPECT_THAT(ChunksNamed(file, "tRNS"), ElementsAre(alphas));
    EXPECT_THAT(ChunksNamed(file, "PLTE"), ElementsAre(entries));
    EXPECT_EQ(ReadWithLibpng(file, LibpngPixels::kAsStored).bytes, indices.bytes);
  }
}

TEST_F(PngEncoder, AnAttemptedPaletteLosesNothing) {
  // The first two have few enough colours for 256 entries. The third has too many, and the fourth
  // has just 16 pixels but 16 bits a sample, which a palette cannot hold exactly; both have to be
  // written without one.
  const std::pair<Image, size_t> cases[] = {
      {WithFewValues(NoiseImage({40, 40}, 3), 0xC0).Rearranged({3, 2, 1}, 4), 1},
      {WithFewValues(NoiseImage({40, 40}, 4), 0x80), 1},
      {NoiseImage({40, 40}, 3), 0},
      {NoiseImage({4, 4}, 3, 16), 0}};
  for (const auto& [image, palettes] : cases) {
    const ByteVector file = Checked(PngEncoding(AttemptPalette).Encode(image));
    EXPECT_THAT(ChunksNamed(file, "PLTE"), SizeIs(palettes));
    EXPECT_EQ(MaxDifference(ReadWithLibpng(file), image), 0);
  }

  Image cutOut = Image::Blank({3, 1}, 4);
  // Transparent white and opaque white differ in alpha alone and need an entry each. The expected
  // tRNS is a single 0, so the transparent entry has to come first, and the opaque ones are left
  // out.
  cutOut.bytes = {255, 255, 255, 0, 0, 0, 0, 255, 255, 255, 255, 255};
  const ByteVector file = Checked(PngEncoding(AttemptPalette).Encode(cutOut));
  EXPECT_THAT(ChunksNamed(file, "tRNS"), ElementsAre(ByteVector{0}));
  EXPECT_EQ(ReadWithLibpng(file).bytes, cutOut.bytes);
}

TEST_F(PngEncoder, AForcedPaletteStaysCloseAndKeepsHoles) {
  Image image = SmoothImage({64, 64}, 4);
  for (uint32_t i = 0; i < 64 * 64; ++i) {
    image.Set(i % 64, i / 64, 3, i < 64 ? 0 : 255);
  }
  for (const uint32_t method : {eQUORPngPaletteOwn, eQUORPngPaletteLibImageQuant}) {
#ifdef __SANITIZE_THREAD__
    if (method == eQUORPngPaletteLibImageQuant) continue;  // Its threads are not instrumented.
#endif
    const ByteVector file =
        Checked(PngEncoding(ForcePalette(method, 100)).Encode(image.Rearranged({3, 2, 1, 0})));
    EXPECT_LE(ChunksNamed(file, "PLTE").at(0).size(), 300);
    EXPECT_THAT(ChunksNamed(file, "tRNS"), ElementsAre(ByteVector{0}));
    const Image read = ReadWithLibpng(file);
    EXPECT_EQ(read.At(9, 0, 3), 0);
    // Row 0 is left out, as the colours under transparent pixels are not what is judged here.
    EXPECT_GT(Psnr(read.Cropped({0, 1}, {64, 63}), image.Cropped({0, 1}, {64, 63})), 22);

    // Unlike an attempted palette, a forced one does not fall back to plain colours for 16 bits,
    // but fails.
    EXPECT_EQ(CodeOf([&] {
                PngEncoding(ForcePalette(method, 9)).Encode(NoiseImage({4, 4}, 3, 16));
              }),
              eQUORErrorInvalidArgument);
  }
  EXPECT_EQ(CodeOf([] { PngEncoding(ForcePalette(eQUORPngPaletteOwn, 257)); }),
            eQUORErrorInvalidArgument);
}

TEST_F(PngEncoder, OptionSettersKeepWhatTheyStoredBeforeARefusal) {
  const Image image = NoiseImage({40, 30}, 3);
  const auto chunk = [&](const char* name, const ConfigurePng& configure) {
    return ChunksNamed(Checked(PngEncoding(configure).Encode(image)), name);
  };
  const auto density = [](uint32_t x, uint32_t y, uint32_t unit, QUORError code) {
    return [=](PngEncodeOptions* options) {
      EXPECT_EQ(QUORPngEncodeOptionsSetPHYChunk(options, x, y, unit), code);
    };
  };
  // The unit is refused, yet the two densities stay stored and are written with unit 1: four bytes
  // for x, four for y and one for the unit.
  EXPECT_THAT(chunk("pHYs", density(3, 4, 2, eQUORErrorInvalidArgument)),
              ElementsAre(ByteVector{0, 0, 0, 3, 0, 0, 0, 4, 1}));
  EXPECT_THAT(chunk("pHYs", density(3, 4, eQUORResolutionAspectRatio, eQUORErrorNone)),
              ElementsAre(ByteVector{0, 0, 0, 3, 0, 0, 0, 4, 0}));
  EXPECT_THAT(chunk("pHYs", density(0, 4, eQUORResolutionPerMetre, eQUORErrorNone)), SizeIs(0));

  const auto force = [](uint32_t colors, QUORError code) {
    return [=](PngEncodeOptions* options) {
      EXPECT_EQ(QUORPngEncodeOptionsSetForcedPaletteCreation(options, eQUORPngPaletteOwn, colors),
                code);
    };
  };
  // 300 colours are refused but leave a palette of 256 behind, while 1 is accepted and raised to
  // 2.
  EXPECT_THAT(chunk("PLTE", force(300, eQUORErrorInvalidArgument)).at(0), SizeIs(3 * 256));
  EXPECT_THAT(chunk("PLTE", force(1, eQUORErrorNone)), ElementsAre(SizeIs(3 * 2)));
  // Each way to a palette undoes the other, and these colours are too many for an exact one.
  EXPECT_THAT(chunk("PLTE",
                    [&](PngEncodeOptions* options) {
                      force(16, eQUORErrorNone)(options);
                      AttemptPalette(options);
                    }),
              SizeIs(0));
  EXPECT_THAT(chunk("PLTE",
                    [&](PngEncodeOptions* options) {
                      AttemptPalette(options);
                      force(16, eQUORErrorNone)(options);
                    }),
              ElementsAre(SizeIs(3 * 16)));
}

TEST_F(PngEncoder, TheWeightedTechniqueChoosesOtherColors) {
  const auto paletteBy = [](uint32_t technique) {
    PngEncoding encoding([&](PngEncodeOptions* options) {
      ForcePalette(eQUORPngPaletteOwn, 16)(options);
      Check(QUORPngEncodeOptionsSetPalettizationTechnique(options, technique));
    });
    // Both calls have to see the same noise, or a difference between the palettes would say
    // nothing about the technique.
    return ChunksNamed(encoding.Encode(NoiseImage({40, 40}, 3)), "PLTE").at(0);
  };
  EXPECT_NE(paletteBy(eQUORPngPalettizationWeighted), paletteBy(eQUORPngPalettizationPlain));
}

TEST_F(PngEncoder, ResamplesOnWhite) {
  const Image image = SmoothImage({40, 30}, 4);
  PngEncoding encoding;
  // Set before Encode describes the image, and expected to survive that description. The input is
  // blue first, whereas the raw result it is compared with comes from the natural order.
  Check(QUOREncoderSetImageResampling(encoding, eQUORResamplingLanczos, {17, 11}));
  EXPECT_EQ(ReadWithLibpng(Checked(encoding.Encode(image.Rearranged({2, 1, 0, 3})))).bytes,
            EncodeRaw(image, {.method = eQUORResamplingLanczos,
                              .size = {17, 11},
                              .transparency = eQUORTransparencyAlpha}));
}

TEST_F(PngEncoder, WritesEachMetadataChunkOnce) {
  const ByteVector profile = SampleIccProfile();
  const ByteVector xmp = BytesOf("<x:xmpmeta/>");
  const ByteVector exif = BytesOf({"II*\0\x08\0\0\0\0\0\0\0\0\0", 14});
  for (const auto road : {Serial, Parallel}) {
    PngEncoding encoding([&](PngEncodeOptions* options) {
      road(options);
      Check(QUORPngEncodeOptionsSetPHYChunk(options, 1, 2, eQUORResolutionPerMetre));
    });
    Check(QUOREncoderSetICCProfile(encoding, profile.data(), profile.size()));
    // This value is cut to three bytes and replaced by the next call. A second iTXt chunk, or the
    // short text, would show that the setter had not replaced it.
    Check(QUOREncoderSetXMPData(encoding, xmp.data(), 3));
    Check(QUOREncoderSetXMPData(encoding, xmp.data(), xmp.size()));
    Check(QUOREncoderSetEXIF_1_Data(encoding, exif.data(), exif.size()));
    Check(QUOREncoderSetMetaDataIntegerValue(encoding, eQUORFormatPNG, eQUORPngKeyBackground,
                                             0x302010));
    const ByteVector file =
        Checked(encoding.Encode(SmoothImage({9, 130}, 3, road == Serial ? 8 : 16)));

    EXPECT_THAT(ChunksNamed(file, "pHYs"), ElementsAre(ByteVector{0, 0, 0, 1, 0, 0, 0, 2, 1}));
    // 17 bytes of keyword, five zero bytes and the 12 bytes of the packet make 34. The zeros end
    // the keyword, mark the text as uncompressed with method 0, and close an empty language and an
    // empty translated keyword.
    EXPECT_THAT(ChunksNamed(file, "iTXt"),
                ElementsAre(BytesOf({"XML:com.adobe.xmp\0\0\0\0\0<x:xmpmeta/>", 34})));
    EXPECT_THAT(ChunksNamed(file, "eXIf"), ElementsAre(exif));
    const Decoding decoding(file);
    EXPECT_EQ(decoding.Block(QUORDecoderGetICCProfile), profile);
    EXPECT_EQ(decoding.Integer(eQUORFormatPNG, eQUORPngKeyBackground), 0x302010);
  }

  PngEncoding encoding;
  // The intent alone calls for sRGB, and the encoder has to add gAMA and cHRM without being asked.
  Check(
      QUOREncoderSetMetaDataIntegerValue(encoding, eQUORFormatPNG, eQUORPngKeyRenderingIntent, 2));
  const ByteVector file = Checked(encoding.Encode(SmoothImage({9, 9}, 3)));
  EXPECT_THAT(ChunksNamed(file, "sRGB"), ElementsAre(ByteVector{2}));
  EXPECT_THAT(ChunksNamed(file, "gAMA"), SizeIs(1));
  EXPECT_THAT(ChunksNamed(file, "cHRM"), SizeIs(1));
}

// Everything that the encoder can put beside the image data, for colours of `components`.
void AddEveryChunk(const PngEncoding& encoding, uint32_t components, bool sRgb) {
  ByteVector profile = SampleIccProfile();
  // Bytes 16 to 19 of an ICC header name the colour space, which has to agree with a grey image.
  if (components < 3) std::ranges::copy(std::string_view("GRAY"), &profile[16]);
  const ByteVector xmp = SampleXmp();
  const ByteVector exif = SampleExif();
  const ByteVector chunk = BytesOf("\2hello");
  // The intent and the profile are alternatives here, and ExpectEveryChunk counts on that: the
  // file has either sRGB with its two companions or iCCP.
  if (sRgb) {
    Check(QUOREncoderSetMetaDataIntegerValue(encoding, eQUORFormatPNG, eQUORPngKeyRenderingIntent,
                                             1));
  } else {
    Check(QUOREncoderSetICCProfile(encoding, profile.data(), profile.size()));
  }
  Check(QUOREncoderSetXMPData(encoding, xmp.data(), xmp.size()));
  Check(QUOREncoderSetEXIF_1_Data(encoding, exif.data(), exif.size()));
  Check(QUOREncoderSetMetaDataIntegerValue(encoding, eQUORFormatPNG, eQUORPngKeyBackground,
                                           0x302010));
  Check(QUORWritePrivateChunk(encoding, "prVa", 1, 6, chunk.size(), chunk.data()));
}

void ExpectEveryChunk(const ByteVector& file, uint32_t components, bool sRgb) {
  for (const char* name : {"bKGD", "pHYs", "iTXt", "eXIf", "prVa"}) {
    EXPECT_THAT(ChunksNamed(file, name), SizeIs(1)) << name;
  }
  for (const char* name : {"sRGB", "gAMA", "cHRM"}) {
    EXPECT_THAT(ChunksNamed(file, name), SizeIs(sRgb ? 1 : 0)) << name;
  }
  EXPECT_THAT(ChunksNamed(file, "iCCP"), SizeIs(sRgb ? 0 : 1));
  // Grey images have a grey background, and take the lowest byte.
  const Decoding decoding(file);
  EXPECT_EQ(decoding.Integer(eQUORFormatPNG, eQUORPngKeyBackground),
            components < 3 ? 0u : 0x302010u);
  EXPECT_EQ(decoding.Block(QUORDecoderGetEXIF_1_Data), SampleExif());
}

TEST_F(PngEncoder, WritesEveryChunkBesideEveryColorTypeByEveryRoad) {
  const auto withDensity = [](const ConfigurePng& road) {
    return [=](PngEncodeOptions* options) {
      road(options);
      Check(QUORPngEncodeOptionsSetPHYChunk(options, 2835, 2835, eQUORResolutionPerMetre));
    };
  };
  for (uint32_t components = 1; components <= 4; ++components) {
    for (const uint32_t depth : {8, 16}) {
      const Image image = SmoothImage({19, 130}, components, depth);
      // Ties the sRGB variant to 16 bits and the profile to 8, which covers both for each number
      // of components without another loop.
      const bool sRgb = depth == 16;
      for (const auto road : {Serial, Interlaced, Parallel}) {
        SCOPED_TRACE(testing::Message() << components << ' ' << depth);
        PngEncoding encoding(withDensity(road));
        AddEveryChunk(encoding, components, sRgb);
        const ByteVector file = Checked(encoding.Encode(image));
        ExpectEveryChunk(file, components, sRgb);
        EXPECT_TRUE(ReadWithLibpng(file).bytes == image.bytes);
      }
      PngEncoding bands(withDensity(Serial));
      AddEveryChunk(bands, components, sRgb);
      bands.DescribeColors(image);
      Check(QUOREncoderWriteHeader(bands));
      Check(bands.WriteRows(image, 0, 100));
      Check(bands.WriteRows(image, 100, 30));
      Check(QUOREncoderFinishEncoding(bands));
      const ByteVector file = Checked(bands.Close());
      ExpectEveryChunk(file, components, sRgb);
      EXPECT_TRUE(ReadWithLibpng(file).bytes == image.bytes);
    }
  }

  // Both kinds of palette, with a hole for the transparent pixels.
  Image image = SmoothImage({16, 130}, 4);
  for (uint32_t y = 0; y < 130; ++y) {
    for (uint32_t x = 0; x < 16; ++x) image.Set(x, y, 3, y == 0 ? 0 : 255);
  }
  // The palette is made before the road is taken, and libimagequant takes its time.
  const std::pair<uint32_t, ConfigurePng> palettes[] = {{eQUORPngPaletteOwn, Serial},
                                                        {eQUORPngPaletteOwn, Interlaced},
                                                        {eQUORPngPaletteLibImageQuant, Parallel}};
  for (const auto& [method, road] : palettes) {
#ifdef __SANITIZE_THREAD__
    if (method == eQUORPngPaletteLibImageQuant) continue;  // Its threads are not instrumented.
#endif
    PngEncoding encoding([&](PngEncodeOptions* options) {
      withDensity(road)(options);
      ForcePalette(method, 200)(options);
    });
    // Three components although the image has four: the number selects the profile, which alpha
    // does not concern.
    AddEveryChunk(encoding, 3, false);
    const ByteVector file = Checked(encoding.Encode(image));
    EXPECT_THAT(ChunksNamed(file, "PLTE"), SizeIs(1));
    EXPECT_THAT(ChunksNamed(file, "tRNS"), SizeIs(1));
    EXPECT_EQ(ReadWithLibpng(file).At(5, 0, 3), 0);
    for (const char* name : {"bKGD", "pHYs", "iTXt", "eXIf", "prVa", "iCCP"}) {
      EXPECT_THAT(ChunksNamed(file, name), SizeIs(1)) << name;
    }
  }
}

// Records the rows reported and answers with goOn, where false asks the encoder to stop. The
// encoder gets a pointer to this object as context, so the log has to stay where it is while
// reports may come.
struct ProgressLog {
  void Attach(Encoder* encoder) {
    QUORProgressCallback callback;
    callback.progress = [](void* context, uint32_t done, uint32_t) {
      auto& log = *static_cast<ProgressLog*>(context);
      log.reports.push_back(done);
      return log.goOn;
    };
    Check(QUOREncoderRegisterProgressCallback(encoder, callback, this));
  }
  bool goOn = true;
  std::vector<uint32_t> reports;
};

TEST_F(PngEncoder, ReportsProgressAndStopsWhenTold) {
  const auto reports = [](const ConfigurePng& road, uint32_t height) {
    PngEncoding encoding(road);
    ProgressLog log;
    log.Attach(encoding);
    encoding.Encode(NoiseImage({4, height}, 3));
    return log.reports;
  };
  // 25 rows give steps of 25 / 10 = 2, and the tenth report carries the full height. With 9 rows
  // the last report is the only one, as it is on the interlaced road, and the parallel road gives
  // none.
  EXPECT_THAT(reports(Serial, 25), ElementsAre(2, 4, 6, 8, 10, 12, 14, 16, 18, 25));
  EXPECT_THAT(reports(Serial, 9), ElementsAre(9));
  EXPECT_THAT(reports(Interlaced, 25), ElementsAre(25));
  EXPECT_THAT(reports(Parallel, 128), ElementsAre());

  const Image image = NoiseImage({4, 25}, 3);
  PngEncoding stopped;
  ProgressLog log = {.goOn = false};
  log.Attach(stopped);
  stopped.DescribeColors(image);
  // Being stopped is no error for this write, which returns normally after the report at row 2.
  // The calls that follow are refused.
  stopped.Write(image);
  EXPECT_THAT(log.reports, ElementsAre(2));
  EXPECT_EQ(CodeOf([&] { stopped.Write(image); }), eQUORErrorInvalidState);
  EXPECT_EQ(QUOREncoderFinishEncoding(stopped), eQUORErrorInvalidState);

  PngEncoding bands;
  log.Attach(bands);
  bands.DescribeColors(image);
  Check(QUOREncoderWriteHeader(bands));
  Check(bands.WriteRows(image, 0, 7));
  // The 2 is left in the log from the stopped encoding above; the band adds just its 7. This band
  // is accepted in spite of the answer to stop, and the next one is refused.
  EXPECT_THAT(log.reports, ElementsAre(2, 7));
  EXPECT_EQ(bands.WriteRows(image, 7, 7), eQUORErrorInvalidState);
}

TEST_F(PngEncoder, BandsKeepToTheirOrderAndToTheHeader) {
  const Image image = NoiseImage({6, 6}, 3);
  PngEncoding encoding;
  EXPECT_EQ(QUOREncoderWriteHeader(encoding), eQUORErrorFailed);
  encoding.DescribeColors(image);
  EXPECT_EQ(QUOREncoderFinishEncoding(encoding), eQUORErrorInvalidState);
  EXPECT_EQ(encoding.WriteRows(image, 0, 6), eQUORErrorInvalidState);
  Check(QUOREncoderWriteHeader(encoding));
  // A size set after the header does not change the image being written, which still ends after
  // row 6.
  Check(QUOREncoderSetImageSize(encoding, {600, 600}));
  Check(encoding.WriteRows(image, 0, 4));
  EXPECT_EQ(QUOREncoderFinishEncoding(encoding), eQUORErrorInvalidState);
  // With two rows left a band of four is refused, and this does no harm: a band of two is still
  // taken after it.
  EXPECT_EQ(encoding.WriteRows(image, 0, 4), eQUORErrorInvalidArgument);
  Check(encoding.WriteRows(image, 4, 2));
  EXPECT_EQ(encoding.WriteRows(image, 4, 2), eQUORErrorInvalidState);
  Check(QUOREncoderFinishEncoding(encoding));
  // Finishing twice is allowed and may not add bytes, as the file has to equal that of libpng.
  Check(QUOREncoderFinishEncoding(encoding));
  EXPECT_EQ(encoding.Close(), WriteWithLibpng(image));

  PngEncoding interlaced(Interlaced);
  interlaced.DescribeColors(image);
  EXPECT_EQ(QUOREncoderWriteHeader(interlaced), eQUORErrorUnsupportedInterlace);
}

TEST_F(PngEncoder, RefusesBadLayoutsAndOptions) {
  const Image image = NoiseImage({4, 128}, 3);
  Image narrowRows = image;
  // One byte less than the 4 * 3 = 12 that a row of pixels needs.
  narrowRows.rowBytes = 11;
  for (const Image& bad : {image.Rearranged({1, 0, 2}), narrowRows}) {
    EXPECT_EQ(CodeOf([&] { PngEncoding().Encode(bad); }), eQUORErrorInvalidArgument);
  }
  for (const auto road : {Serial, Parallel}) {
    PngEncoding encoding([&](PngEncodeOptions* options) {
      road(options);
      // The setter takes 10, one above the highest level of zlib, so the failure comes during the
      // encoding.
      Check(QUORPngEncodeOptionsSetCompressionLevel(options, 10));
    });
    EXPECT_EQ(CodeOf([&] { encoding.Encode(image); }), eQUORErrorFailed);
    EXPECT_EQ(CodeOf([&] { encoding.Write(image); }), eQUORErrorInvalidState);
    // The serial road fails in libpng, whose structures are gone with it.
    const ByteVector xmp = BytesOf("<x/>");
    EXPECT_EQ(QUOREncoderSetXMPData(encoding, xmp.data(), xmp.size()),
              road == Serial ? eQUORErrorInvalidState : eQUORErrorNone);
  }
  PngEncoding unknown([](PngEncodeOptions* options) {
    Check(QUORPngEncodeOptionsSetInterlaced(options, eQUORPngInterlaceAdam7 + 1));
  });
  EXPECT_EQ(CodeOf([&] { unknown.Encode(image); }), eQUORErrorUnsupportedInterlace);
}

TEST_F(PngEncoder, EveryFailedWriteReachesTheHost) {
  const Image image = NoiseImage({30, 130}, 3);
  for (const auto road : {Serial, Parallel, Interlaced}) {
    // Lets a later write fail in each round, and ends once a round gets by without a failing
    // write. The code that the stream gave has to come back unchanged.
    for (size_t n = 0;; ++n) {
      MemoryStream file;
      file.writes.failAt = n;
      PngEncoding encoding(road, &file);
      encoding.DescribeColors(image);
      const QUORError code = CodeOf([&] { encoding.Write(image); });
      ASSERT_EQ(code, file.writes.HasFailed() ? MemoryStream::kFailure : eQUORErrorNone);
      // Holds after success as well as after failure: a second image is refused in either case.
      EXPECT_EQ(CodeOf([&] { encoding.Write(image); }), eQUORErrorInvalidState);
      if (!file.writes.HasFailed()) break;
    }
  }
}

}  // namespace
}  // namespace QUOR::Test
