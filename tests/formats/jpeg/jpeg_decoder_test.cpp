/*
 * Writes JPEG files with chosen sampling, scans, restarts and markers, decodes them, and holds the
 * result against a second decoder, the judge. Coefficients must match the judge exactly and pixels
 * within a small tolerance, while scaled output is compared by PSNR. Other tests compare the
 * decoder with itself: bands against a whole fill, one packing against another, reduction followed
 * by resampling against the two done apart. The rest alter a file's header or cut its data, or
 * make allocations fail, and check error codes, cleared rows and peak memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "jpeg/syntax.h"
#include "support/decoding.h"
#include "support/files.h"
#include "support/jpeg_files.h"
#include "support/raw_encoding.h"
#include "support/test_allocator.h"

namespace QUOR::Test {
namespace {

using Libjpeg::Space;
using Libjpeg::WriteOptions;

// The largest difference in a sample value that a comparison with the judge's pixels lets pass.
constexpr uint32_t kTolerance = 4;

void Planar(DecodeOptions* options) {
  QUORDecodeOptionsSetPackingType(options, eQUORPackingPlanar);
}

// Coefficients need planar packing: RefusesOptionsThatDoNotFit asks for them without it and gets
// eQUORErrorNotSupported.
void AsCoefficients(DecodeOptions* options) {
  Planar(options);
  QUORDecodeOptionsSetIntValue(options, eQUORFormatJPEG, eQUORJpegDecodeCoefficients, 1);
}

// The default target is an empty size, which leaves the image at the size that the scale gives.
// The lambda copies its captures, so the result can outlive this call.
Configure Scaled(uint8_t scale, QUORDimension target = {}, bool fastReduction = false) {
  return [=](DecodeOptions* options) {
    QUORDecodeOptionsSetImageResampling(options, eQUORResamplingCubic, target);
    QUORDecodeOptionsSetDirectDecode(options, scale);
    QUORDecodeOptionsSetIntValue(options, eQUORFormatJPEG, eQUORJpegDecodeFastReduction,
                                 fastReduction);
  };
}

// Compares the planes block by block with the coefficients that libjpeg reads. The judge lists a
// component's blocks in raster order, while a plane holds them MCU by MCU, so each block's place
// has to be worked out.
void ExpectCoefficientsOfJudge(ByteSpan file) {
  const Libjpeg::Coefficients expected = Libjpeg::ReadCoefficients(file);
  const std::vector<Image> planes = Decoding(file, AsCoefficients).FillParts();
  ASSERT_EQ(planes.size(), expected.components.size());
  Libjpeg::Sampling largest;
  for (const Libjpeg::Component& component : expected.components) {
    largest = {std::max(largest.h, component.sampling.h),
               std::max(largest.v, component.sampling.v)};
  }
  for (size_t c = 0; c < planes.size(); ++c) {
    const Libjpeg::Component& component = expected.components[c];
    const auto [h, v] = component.sampling;
    // Every plane is laid out for the largest sampling: 8 columns of 2 bytes for each of largest.h
    // blocks. With largest.h = 2, an MCU takes 32 bytes of a row, and 96 bytes mean 3 MCUs.
    const size_t mcusAcross = planes[c].rowBytes / (16 * largest.h);
    for (uint32_t y = 0; y < component.blocksDown; ++y) {
      for (uint32_t x = 0; x < component.blocksAcross; ++x) {
        // An MCU has largest.h * largest.v slots in every plane, and a component fills the first h
        // * v of them. With 3 MCUs across and 2 x 2 sampling throughout, block (3, 2) lies in MCU
        // 1 * 3 + 1 = 4, at slot 4 * 4 + 0 * 2 + 1 = 17. A 1 x 1 component beside it has block (1,
        // 0) in slot 4 and leaves 5 to 7 unused.
        const size_t slot =
            (y / v * mcusAcross + x / h) * largest.h * largest.v + y % v * h + x % h;
        // A block is 64 coefficients of 2 bytes. The at() throws if the slot begins past the end
        // of the plane, so a plane that is too small does not go unnoticed.
        ASSERT_EQ(std::memcmp(&planes[c].bytes.at(128 * slot), component.Block(x, y).data(), 128),
                  0)
            << "component " << c << ", block " << x << ", " << y;
      }
    }
    // A component with fewer blocks than slots leaves the end of its last MCU unused, and the
    // plane's last byte shows whether that was zeroed.
    EXPECT_TRUE(h * v == largest.h * largest.v || planes[c].bytes.back() == 0);
  }
}

// The coefficients are checked first and exactly, so a failure in the pixels alone points to the
// steps after entropy decoding: the inverse transform, chroma upsampling or colour conversion.
void ExpectAsJudge(ByteSpan file, const Libjpeg::ReadOptions& options = {}) {
  ExpectCoefficientsOfJudge(file);
  EXPECT_LE(MaxDifference(Decode(file), JudgeJpeg(file, options)), kTolerance);
}

// Runs 16 samplings with 9 scripts and 3 images, 432 files in all. The last samplings give chroma
// more blocks than luma, or a different shape for each component, so code that takes the first
// component for the largest fails here.
TEST(JpegDecoder, AgreesWithTheJudgeOnEverySamplingAndScript) {
  const std::vector<Libjpeg::Sampling> samplings[] = {{{1, 1}},
                                                      {{2, 1}},
                                                      {{1, 2}},
                                                      {{2, 2}},
                                                      {{4, 1}},
                                                      {{1, 4}},
                                                      {{4, 2}},
                                                      {{2, 4}},
                                                      {{3, 1}},
                                                      {{1, 3}},
                                                      {{3, 2}},
                                                      {{2, 3}},
                                                      {{1, 1}, {2, 2}, {2, 2}},
                                                      {{2, 2}, {2, 1}, {1, 2}},
                                                      {{4, 1}, {2, 1}, {1, 1}},
                                                      {{1, 3}, {3, 1}, {1, 1}}};
  // Below a quality of 50 libjpeg scales its tables by 5000 / quality percent. Quality 3 makes
  // that 1666, and a step of 16 becomes 267, which no longer fits in 8 bits; that is why these
  // scripts do not force baseline.
  const WriteOptions scripts[] = {
      {},
      {.quality = 3, .restartInterval = 5, .forceBaseline = false},
      {.quality = 100, .restartRows = 1, .optimize = true},
      {.restartInterval = 1},
      {.scans = {{{2}}, {{0}}, {{1}}}},
      {.restartInterval = 3, .scans = {{{0, 2}}, {{1}}}},
      {.quality = 98, .progressive = true},
      {.restartInterval = 2, .progressive = true},
      // Separate DC scans, bands of one coefficient, and several refinements of each.
      {.scans = {{{0}, 0, 0, 0, 2},
                 {{1, 2}, 0, 0, 0, 0},
                 {{0}, 1, 1, 0, 3},
                 {{0}, 2, 62, 0, 3},
                 {{0}, 63, 63, 0, 3},
                 {{0}, 0, 0, 2, 1},
                 {{0}, 1, 63, 3, 2},
                 {{0}, 1, 63, 2, 1},
                 {{1}, 1, 63, 0, 0},
                 {{2}, 5, 5, 0, 0},
                 {{0}, 1, 4, 1, 0},
                 {{0}, 5, 5, 1, 0},
                 {{0}, 6, 63, 1, 0},
                 {{0}, 0, 0, 1, 0}}}};
  // None of the sides is a multiple of 8, so the right and bottom edges always cut through a
  // block. The smallest image does not even fill one.
  const Image images[] = {NoiseImage({1, 1}, 3), NoiseImage({35, 9}, 3), SmoothImage({67, 43}, 3)};
  for (const auto& sampling : samplings) {
    for (const WriteOptions& script : scripts) {
      for (const Image& image : images) {
        // The loops go by reference over arrays, so subtracting the array from an element's
        // address gives its index for the message.
        SCOPED_TRACE(testing::Message() << "sampling " << &sampling - samplings << ", script "
                                        << &script - scripts << ", " << image.size);
        WriteOptions options = script;
        options.sampling = sampling;
        ExpectAsJudge(MakeJpeg(image, options));
      }
    }
  }
}

TEST(JpegDecoder, AgreesWithTheJudgeOnGreyAndFourComponents) {
  const WriteOptions scripts[] = {{},
                                  {.quality = 3, .restartInterval = 5, .forceBaseline = false},
                                  {.quality = 100, .restartRows = 1, .optimize = true},
                                  {.restartInterval = 3},
                                  {.quality = 98, .progressive = true},
                                  {.restartInterval = 2, .progressive = true}};
  for (const uint32_t components : {1, 4}) {
    for (const Libjpeg::Sampling luma : {Libjpeg::Sampling{1, 1}, {2, 2}}) {
      // With a single component, the larger luma sampling is left out.
      if (components == 1 && luma.h > 1) continue;
      for (const WriteOptions& script : scripts) {
        for (const QUORDimension size : {QUORDimension(1, 1), {35, 9}, {67, 43}}) {
          SCOPED_TRACE(testing::Message() << components << " components, luma " << luma.h
                                          << ", script " << &script - scripts << ", " << size);
          WriteOptions options = script;
          options.sampling = {luma};
          ExpectAsJudge(MakeJpeg(NoiseImage(size, components), options));
        }
      }
    }
  }
}

TEST(JpegDecoder, DecodesAPhotographClosely) {
  const Image photograph = Photograph().Cropped({900, 600}, {1000, 400});
  for (const bool progressive : {false, true}) {
    const ByteVector file =
        MakeJpeg(photograph, {.sampling = kSampling420, .progressive = progressive});
    ExpectAsJudge(file);
    // The tolerance alone would let every sample be off by 4, which is about 36 dB. A PSNR of 48
    // dB holds the mean squared error to about 1, so larger differences must be rare.
    EXPECT_GE(Psnr(Decode(file), JudgeJpeg(file)), 48);
  }
}

TEST(JpegDecoder, ReadsOrRefusesTheCorpus) {
  QUOR_SKIP_WITHOUT_CORPUS();
  ExpectAsJudge(ReadFile(CorpusPath("jpeg/testorig.jpg")));
  ExpectAsJudge(ReadFile(CorpusPath("jpeg/testimgint.jpg")));
  const auto codeOf = [](const char* name) {
    // Decode both opens and fills, so the code may come from either step.
    return CodeOf([&] { Decode(ReadFile(CorpusPath(name))); });
  };
  EXPECT_EQ(codeOf("jpeg/testimgari.jpg"), eQUORErrorInvalidValue);
  EXPECT_EQ(codeOf("jpeg/testorig12.jpg"), eQUORErrorNotSupported);
}

// Checks both the colour space that the decoder reports and the pixels, then the conversion to
// RGBA against the decoder's own components.
TEST(JpegDecoder, FollowsTheTransformSegment) {
  struct Case {
    uint32_t components;
    Space storedAs;
    std::vector<Libjpeg::Segment> segments;
    QUORColorSpace expected;
  };
  const Case cases[] = {{1, Space::kGrey, {}, eQUORColorSpaceGrey},
                        {3, Space::kRGB, {TransformSegment(0)}, eQUORColorSpaceRGB},
                        {3, Space::kYCbCr, {TransformSegment(1)}, eQUORColorSpaceRGB},
                        {4, Space::kCMYK, {}, eQUORColorSpaceCMYK},
                        {4, Space::kYCCK, {TransformSegment(2)}, eQUORColorSpaceCMYK}};
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    const ByteVector file =
        MakeJpeg(SmoothImage({50, 19}, c.components), {.sampling = {{c.components == 1 ? 1 : 2, 1}},
                                                       .storedAs = c.storedAs,
                                                       .segments = c.segments});
    EXPECT_EQ(Decoding(file).Ask(QUORDecoderGetColorSpace), c.expected);
    // The judge is told how the components are stored instead of working it out from the file.
    ExpectAsJudge(file, {.storedAs = c.storedAs});

    const Image own = Decode(file);
    const Image rgba = Decode(file, [](DecodeOptions* options) {
      QUORDecodeOptionsSetTransparency(options, eQUORTransparencyOptionAddAlpha, 0);
    });
    for (uint32_t x = 0; x < 50; ++x) {
      // With four components, red is the first one scaled by the fourth: 200 and 128 give 200 *
      // 128 / 255 = 100. Otherwise the factor is 255 / 255 and the sample stays as it is; for grey
      // it is the grey value itself.
      const uint32_t red = own.At(x, 9, 0) * (c.components == 4 ? own.At(x, 9, 3) : 255) / 255;
      // This side multiplies samples already rounded to 8 bits, and YCCK, which goes through a
      // colour transform first, may differ by 1.
      EXPECT_NEAR(rgba.Row(9)[4 * x], red, c.storedAs == Space::kYCCK ? 1 : 0);
      EXPECT_EQ(rgba.Row(9)[4 * x + 3], 255);
    }
  }
}

// libjpeg-turbo marks RGB, CMYK and YCCK with an APP14 segment that has an identifier of its own.
// Unmarked, its RGB is known by the names of the components, unless a JFIF segment says YCbCr.
TEST(JpegDecoder, TakesOtherProgramsFilesInTheirColours) {
  const Libjpeg::Segment jfif = {0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}};
  struct Case {
    uint32_t components;
    Space storedAs;
    bool marked;
    std::vector<Libjpeg::Segment> segments;
  };
  const Case cases[] = {{3, Space::kRGB, true, {}},
                        {3, Space::kRGB, false, {}},
                        {3, Space::kRGB, false, {jfif}},
                        {4, Space::kCMYK, true, {}},
                        {4, Space::kYCCK, true, {}}};
  for (const Case& c : cases) {
    for (const bool progressive : {false, true}) {
      SCOPED_TRACE(testing::Message() << &c - cases << (progressive ? ", progressive" : ""));
      const ByteVector file =
          MakeJpeg(SmoothImage({50, 19}, c.components), {.sampling = {{2, 1}},
                                                         .storedAs = c.storedAs,
                                                         .progressive = progressive,
                                                         .segments = c.segments,
                                                         .markTransform = c.marked});
      // Unlike in the test before, the judge gets no hint about the colours and goes by the file
      // alone, so both readers must draw the same conclusion from the markers and component names.
      ExpectAsJudge(file);
      // True for the marked RGB and CMYK files. Unmarked RGB reports false, and so does YCCK,
      // although it is marked.
      EXPECT_EQ(Decoding(file).Integer(eQUORFormatJPEG, eQUORJpegValueUntransformed),
                c.marked && c.storedAs != Space::kYCCK);
    }
  }
}

// Decodes one file in each order, interleaved and planar, and compares it with a plain RGB decode.
// The expected string gives the channel at each position and also, by its length, the number of
// components.
TEST(JpegDecoder, PlacesComponentsAsAsked) {
  struct Case {
    QUORComponentOrder order;
    bool addsAlpha;
    bool alphaFirst;
    std::string_view expected;
  };
  const Case cases[] = {{eQUORComponentOrderReversed, false, false, "BGR"},
                        {eQUORComponentOrderNative, true, false, "RGBA"},
                        {eQUORComponentOrderNative, true, true, "ARGB"},
                        {eQUORComponentOrderReversed, true, false, "BGRA"},
                        {eQUORComponentOrderReversed, true, true, "ABGR"}};
  const ByteVector file = MakeJpeg(NoiseImage({77, 9}, 3));
  const Image rgb = Decode(file);
  for (const Case& c : cases) {
    for (const bool planar : {false, true}) {
      const Decoding decoder(file, [&](DecodeOptions* options) {
        QUORDecodeOptionsSetComponentOrder(options, c.order, c.alphaFirst);
        if (c.addsAlpha)
          QUORDecodeOptionsSetTransparency(options, eQUORTransparencyOptionAddAlpha, 0);
        if (planar) Planar(options);
      });
      const std::vector<Image> parts = decoder.FillParts();
      for (uint32_t i = 0; i < c.expected.size(); ++i) {
        // The letter's place in RGBA is its channel in the plain decode: for BGRA, position 0
        // holds B, so channel is 2. Channel 3 is alpha, which rgb lacks and which must be 255.
        const size_t channel = std::string_view("RGBA").find(c.expected[i]);
        EXPECT_EQ(decoder.Ask<QUORComponentType>(QUORDecoderGetComponentInfo, i,
                                                 std::array<uint32_t, 1>().data()),
                  channel == 3 ? eQUORComponentAlpha : eQUORComponentColor);
        for (size_t pixel = 0; pixel < 77 * 9; ++pixel) {
          // The pixel index runs on across rows, so it relies on rows without padding. In
          // interleaved BGR, pixel 10 at i = 0 is byte 30 and is compared with byte 3 * 10 + 2 =
          // 32 of rgb.
          ASSERT_EQ(planar ? parts[i].bytes[pixel] : parts[0].bytes[pixel * c.expected.size() + i],
                    channel == 3 ? 255 : rgb.bytes[3 * pixel + channel])
              << c.expected << (planar ? " planar" : "");
        }
      }
    }
  }
}

TEST(JpegDecoder, DeliversBandsOfWholeMcuRows) {
  const Image image = SmoothImage({45, 601}, 3);
  for (const uint32_t restartRows : {0, 1}) {
    const ByteVector file = MakeJpeg(image, {.sampling = kSampling420, .restartRows = restartRows});
    // In bytes. The image is 45 * 601 * 3 = 81,135 bytes as pixels and 3 * 38 MCUs * 3 * 512 =
    // 175,104 as coefficients, so the larger budget has room for all of it. The smaller one forces
    // bands, yet holds two MCU rows of coefficients at 4,608 bytes each.
    const uint64_t budget = restartRows ? 200'000 : 10'000;
    for (const Configure& configure :
         {Configure(), Configure(Planar), Configure(AsCoefficients),
          Scaled(eQUORDirectDecodeThreeQuarters), Scaled(eQUORDirectDecodeEighth)}) {
      const Decoding decoder(file, configure);
      EXPECT_EQ(decoder.FillInBands(budget).bytes, Decode(file, configure).bytes);
      // Once the bands have delivered the image, the decoder is used up and cannot fill again.
      EXPECT_EQ(CodeOf([&] { decoder.Fill(); }), eQUORErrorInvalidState);
    }
  }
  const ByteVector file = MakeJpeg(image, {.sampling = kSampling420});
  const Decoding decoder(file);
  // Room for 47 rows is rounded down to whole MCU rows of 16, hence the 32 rows below. Room for 15
  // is less than one MCU row and is refused.
  EXPECT_EQ(QUORDecoderSetMaxTileBufferSize(decoder, 45 * 3 * 47), eQUORErrorNone);
  EXPECT_NE(QUORDecoderSetMaxTileBufferSize(decoder, 45 * 3 * 15), eQUORErrorNone);
  EXPECT_EQ(decoder.Allocate().size, QUORDimension(45, 32));
}

TEST(JpegDecoder, ReducesDirectlyAtOddSizes) {
  // The scaled sizes round down, except at an eighth, which rounds up: 203 * 3 / 4 = 152.25 gives
  // 152, but 203 / 8 = 25.4 gives 26.
  const std::pair<QUORDirectDecode, QUORDimension> cases[] = {
      {eQUORDirectDecodeFull, {203, 97}},
      {eQUORDirectDecodeThreeQuarters, {152, 72}},
      {eQUORDirectDecodeHalf, {101, 48}},
      {eQUORDirectDecodeQuarter, {50, 24}},
      {eQUORDirectDecodeEighth, {26, 13}}};
  const ByteVector file = MakeJpeg(SmoothImage({203, 97}, 3));
  for (const auto& [scale, size] : cases) {
    const Decoding decoder(file, Scaled(scale));
    EXPECT_EQ(decoder.Size(), size);
    const Image reduced = decoder.Fill();
    // Apart from three quarters, the scale code serves as a divisor: a code of 4 gives 8 / 4 = 2
    // eighths.
    const uint32_t eighths = scale == eQUORDirectDecodeThreeQuarters ? 6 : 8 / scale;
    // libjpeg rounds its reduced sizes up, so at a half it makes 102 columns where the decoder has
    // 101; the crop drops the extra ones.
    EXPECT_GE(Psnr(reduced, JudgeJpeg(file, {.eighths = eighths}).Cropped({}, size)), 38) << size;

    // A target rules out bands unless it is the size that the decoder reports.
    const Decoding targeted(file, Scaled(scale, size));
    EXPECT_EQ(QUORDecoderSetMaxTileBufferSize(targeted, 1 << 20) == eQUORErrorNone,
              scale == eQUORDirectDecodeFull || scale == eQUORDirectDecodeEighth);
    EXPECT_EQ(targeted.Fill().bytes, reduced.bytes);
    // When coefficients are asked for, the scale changes nothing: the bytes are those of the
    // unscaled coefficients. The capture copies the structured binding under a name of its own.
    const auto scaledCoefficients = [code = scale](DecodeOptions* options) {
      AsCoefficients(options);
      QUORDecodeOptionsSetDirectDecode(options, code);
      QUORDecodeOptionsSetImageResampling(options, eQUORResamplingNone, {});
    };
    EXPECT_EQ(Decode(file, scaledCoefficients).bytes, Decode(file, AsCoefficients).bytes);
    // Resampling starts from the reduced image, so doing it in a separate step must give the same
    // bytes. The second target is one column wider than the source, so it enlarges at every scale.
    for (const QUORDimension target : {QUORDimension(19, 11), QUORDimension(204, 97)}) {
      EXPECT_EQ(Decode(file, Scaled(scale, target)).bytes,
                EncodeRaw(reduced, {.method = eQUORResamplingCubic, .size = target}));
    }
  }
  // Fast reduction may choose a scale by itself. Since 25 * 8 = 200 fits in 203 and 12 * 8 = 96 in
  // 97, the result is that of an eighth. A width of 26 would need 208 columns, so there the option
  // makes no difference.
  EXPECT_EQ(Decode(file, Scaled(0, {25, 12}, true)).bytes,
            Decode(file, Scaled(eQUORDirectDecodeEighth, {25, 12})).bytes);
  EXPECT_EQ(Decode(file, Scaled(0, {26, 12}, true)).bytes, Decode(file, Scaled(0, {26, 12})).bytes);
}

TEST(JpegDecoder, ReducesGreyDirectly) {
  const ByteVector file = MakeJpeg(SmoothImage({203, 97}, 1));
  EXPECT_TRUE(QUORDecoderGetDirectDecode(Decoding(file), eQUORFormatJPEG));
  for (const QUORDirectDecode scale : {eQUORDirectDecodeThreeQuarters, eQUORDirectDecodeHalf,
                                       eQUORDirectDecodeQuarter, eQUORDirectDecodeEighth}) {
    // The same conversion as for colour: the scale code divides 8, and three quarters is 6
    // eighths.
    const uint32_t eighths = scale == eQUORDirectDecodeThreeQuarters ? 6 : 8 / scale;
    const Image judged = JudgeJpeg(file, {.eighths = eighths});
    const Image reduced = Decode(file, Scaled(scale));
    EXPECT_GE(Psnr(reduced, judged.Cropped({}, reduced.size)), 38) << eighths;
  }
}

// An eighth has a pixel for every luma block of every MCU, so it may be larger than a tiny image.
TEST(JpegDecoder, ReducesTinyImagesToAnEighth) {
  for (const QUORDimension size : {QUORDimension(1, 1), QUORDimension(213, 1), {3, 17}}) {
    // Flat, so that the judge's reduced chroma transform agrees with a mean.
    Image image = Image::Blank(size, 3);
    for (size_t i = 0; i < image.bytes.size(); ++i) image.bytes[i] = std::array{200, 90, 40}[i % 3];
    const ByteVector file = MakeJpeg(image, {.sampling = kSampling420});
    const Decoding decoder(file, Scaled(eQUORDirectDecodeEighth));
    // With this sampling an MCU is 16 x 16 and has 2 x 2 luma blocks. A 1 x 1 image therefore
    // gives 2 x 2 pixels, and 213 x 1 gives 14 MCUs and 28 x 2 pixels.
    const QUORDimension eighth = {2 * Impl::CeilDivide(size.width, 16U),
                                  2 * Impl::CeilDivide(size.height, 16U)};
    EXPECT_EQ(decoder.Size(), eighth);
    const Image judged = JudgeJpeg(file, {.eighths = 1});
    // The judge's eighth covers only the image, 27 x 1 for 213 x 1, so the pixels beyond it are
    // not compared.
    EXPECT_LE(MaxDifference(decoder.Fill().Cropped({}, judged.size), judged), kTolerance) << size;
  }
}

// The three files hold the same quantized coefficients, only coded differently, which is why the
// resampled bytes can be compared for equality.
TEST(JpegDecoder, ResamplesBandsAsItDoesAWholeImage) {
  const Image image = SmoothImage({120, 900}, 3);
  const Image expected = Decode(MakeJpeg(image, {.progressive = true}), Scaled(0, {50, 301}));
  EXPECT_EQ(Decode(MakeJpeg(image), Scaled(0, {50, 301})).bytes, expected.bytes);
  EXPECT_EQ(Decode(MakeJpeg(image, {.restartRows = 1}), Scaled(0, {50, 301})).bytes,
            expected.bytes);
}

// The file is progressive, which rules out direct reduction. Each case must fail while the decoder
// is being set up, since nothing is filled here.
TEST(JpegDecoder, RefusesOptionsThatDoNotFit) {
  const ByteVector file = MakeJpeg(SmoothImage({32, 32}, 3), {.progressive = true});
  EXPECT_FALSE(QUORDecoderGetDirectDecode(Decoding(file), eQUORFormatJPEG));
  const std::pair<Configure, QUORError> cases[] = {
      {Scaled(eQUORDirectDecodeHalf), eQUORErrorNotSupported},
      {Scaled(3), eQUORErrorNotSupported},
      {[](DecodeOptions* o) { QUORDecodeOptionsSetPackingType(o, 2); },
       eQUORErrorUnsupportedDecodeOptions},
      {[](DecodeOptions* o) {
         // One less than the width of 32, with the height just at its limit.
         QUORDecodeOptionsSetMaxDimensions(o, {31, 32});
       },
       eQUORErrorInvalidDimensions},
      {[](DecodeOptions* o) {
         // Progressive files do give coefficients, as the samplings test shows; what is missing
         // here is planar packing.
         QUORDecodeOptionsSetIntValue(o, eQUORFormatJPEG, eQUORJpegDecodeCoefficients, 1);
       },
       eQUORErrorNotSupported}};
  for (const auto& c : cases) EXPECT_EQ(CodeOf([&] { Decoding(file, c.first); }), c.second);
}

TEST(JpegDecoder, AZeroSideIsAnInvalidSize) {
  for (const size_t side : {5, 7}) {  // Height, then width, from the frame's marker.
    ByteVector file = MakeJpeg(SmoothImage({32, 32}, 3));
    // From the marker's first byte, 2 bytes of marker, 2 of length and 1 of precision come before
    // the height at 5; the width follows at 7. Both bytes of the side are cleared.
    std::fill_n(&file[FindJpegMarker(file, GXJPEG::Impl::kSOF0) + side], 2, 0);
    EXPECT_EQ(CodeOf([&] { Decoding{file}; }), eQUORErrorInvalidDimensions) << side;
  }
}

void Tolerant(DecodeOptions* options) { QUORDecodeOptionsSetNoDecodeErrors(options, 1); }

// Dark, so that no pixel looks unwritten.
Image DarkNoise(QUORDimension size) {
  Image image = NoiseImage(size, 1);
  // Keeps the samples between 40 and 40 + 255 / 8 = 71, well away from the 0 of a cleared row.
  for (uint8_t& sample : image.bytes) sample = 40 + sample / 8;
  return image;
}

// Only the first scan gives a row anything of its own: a cut there fails, a cut later does not.
TEST(JpegDecoder, CutProgressiveFileFailsInItsFirstScan) {
  using GXJPEG::Impl::kSOS;
  const ByteVector file = MakeJpeg(DarkNoise({16, 256}), {.progressive = true});
  const size_t data = EndOfJpegSegment(file, kSOS);
  // libjpeg writes the tables of the second scan right after the first.
  const size_t second = FindJpegMarker(file, GXJPEG::Impl::kDHT, 1);
  ASSERT_LT(data, second);
  // Everything before the second scan's tables, closed with an end marker, is a complete file of
  // one scan. Its decode shows what the rows before the cut must look like.
  ByteVector firstScan(file.begin(), file.begin() + second);
  firstScan.insert(firstScan.end(), {0xFF, GXJPEG::Impl::kEOI});
  const Image coarse = Decode(firstScan);

  const ByteSpan cut = ByteSpan(file).first((data + second) / 2);
  EXPECT_EQ(CodeOf([&] { Decode(cut); }), eQUORErrorEndOfData);
  const Image partial = Decode(cut, Tolerant);
  // Finds the first byte that differs from the complete first scan. The image is 16 pixels wide
  // and grey, so dividing by 16 gives the number of whole rows that agree.
  const auto [end, unused] = std::ranges::mismatch(partial.bytes, coarse.bytes);
  const size_t goodRows = (end - partial.bytes.begin()) / 16;
  EXPECT_GT(goodRows, 64U);
  EXPECT_LT(goodRows, 192U);
  // Rows come in block rows of 8, so a cut cannot leave part of one behind. Everything after the
  // last good row must be zero.
  EXPECT_EQ(goodRows % 8, 0U);
  EXPECT_TRUE(std::all_of(end, partial.bytes.end(), [](uint8_t b) { return b == 0; }));

  // Now cuts halfway through the second scan. The first is complete by then, so even a strict
  // decode succeeds.
  const size_t laterData = EndOfJpegSegment(file, kSOS, 1);
  const size_t laterEnd = FindJpegMarker(file, GXJPEG::Impl::kDHT, 2);
  ASSERT_LT(laterData, laterEnd);
  EXPECT_EQ(CodeOf([&] { Decode(ByteSpan(file).first((laterData + laterEnd) / 2)); }),
            eQUORErrorNone);
}

TEST(JpegDecoder, SurvivesEveryFailedAllocation) {
  const Image image = SmoothImage({400, 160}, 3);
  for (const WriteOptions& options : {WriteOptions{.segments = {TransformSegment(1)}},
                                      {.restartRows = 1},
                                      {.progressive = true}}) {
    const ByteVector file = MakeJpeg(image, options);
    const Image expected = Decode(file);
    // Lets a later allocation fail in each round, until a decode finishes without the watch
    // reporting a failure. An error must occur exactly when an allocation failed, and a decode
    // that succeeds must give the right pixels.
    for (size_t call = 0;; ++call) {
      const AllocationWatch watch(call);
      const QUORError code = CodeOf([&] { EXPECT_EQ(Decode(file).bytes, expected.bytes); });
      EXPECT_EQ(code != eQUORErrorNone, watch.HasFailed()) << call;
      if (!watch.HasFailed()) break;
    }
  }
}

TEST(JpegDecoder, MemoryDoesNotFollowTheSizeThatAFileClaims) {
  // The claimed width of 65535 makes 4096 MCUs across, so the second interval spans exactly one
  // claimed MCU row.
  for (const uint32_t restartInterval : {0, 4096}) {
    ByteVector file = MakeJpeg(SmoothImage({16, 16}, 3),
                               {.sampling = kSampling420, .restartInterval = restartInterval});
    std::fill_n(&file[FindJpegMarker(file, GXJPEG::Impl::kSOF0) + 7], 2, 0xFF);
    // The low byte of the height, whose high byte is already 0, so the file claims 128 rows.
    file[FindJpegMarker(file, GXJPEG::Impl::kSOF0) + 6] = 128;
    const AllocationWatch watch;
    const Decoding decoder(file);
    // Opening the file may take less than 256 KiB. The limit after filling, 16 MiB, is still below
    // the 65535 * 128 * 3 = 25,165,440 bytes of the claimed pixels.
    EXPECT_LT(watch.PeakBytes(), 1U << 18);
    EXPECT_EQ(CodeOf([&] { decoder.Fill(); }), eQUORErrorEndOfData);
    EXPECT_LT(watch.PeakBytes(), 16U << 20);
  }
}

// Works on its own copy and overwrites the height at 5 and the width at 7, high byte first: 60000
// becomes 0xEA, 0x60. It looks for SOF2, so the file must be progressive.
ByteVector ClaimingSize(ByteVector file, QUORDimension size) {
  const size_t frame = FindJpegMarker(file, GXJPEG::Impl::kSOF2);
  for (const auto& [at, side] : {std::pair{frame + 5, size.height}, {frame + 7, size.width}}) {
    file[at] = static_cast<uint8_t>(side >> 8);
    file[at + 1] = static_cast<uint8_t>(side);
  }
  return file;
}

// A progressive frame's coefficients are held for the rows that its scans reach, and its rows go
// to the resampler a few at a time, so what a file claims costs nothing until its data covers it.
TEST(JpegDecoder, ProgressiveMemoryFollowsTheData) {
  const WriteOptions progressive = {.sampling = kSampling420, .progressive = true};
  const ByteVector tiny = MakeJpeg(SmoothImage({16, 16}, 3), progressive);
  const ByteVector square = MakeJpeg(NoiseImage({256, 256}, 3), progressive);
  const ByteVector tall = MakeJpeg(NoiseImage({256, 8192}, 3), progressive);
  // libjpeg begins with a DC scan, which reaches every row.
  const size_t secondScan = FindJpegMarker(tall, GXJPEG::Impl::kSOS, 1);
  // Its coefficients alone.
  constexpr size_t kTallBytes = 2 * 64 * 6 * (256 / 16) * (8192 / 16);
  struct Case {
    const char* name;
    ByteVector file;
    QUORDirectDecode scale;
    // The peak must stay below this many bytes. The tall file's coefficients take 2 * 64 * 6 * 16
    // * 512 = 6,291,456: a cut early in the first scan may use half of that, a cut in the second
    // one and a half times as much.
    size_t mostBytes;
  };
  const Case cases[] = {
      // 10.8 GB of coefficients; at an eighth the resampler holds little. A row of MCUs takes
      // 3 MB here.
      {"claiming 60000 x 60000", ClaimingSize(tiny, {60000, 60000}), eQUORDirectDecodeEighth,
       32 << 20},
      // 50 MB of coefficients and as much of pixels.
      {"claiming 256 x 65535", ClaimingSize(square, {256, 65535}), eQUORDirectDecodeOff, 8 << 20},
      {"claiming 4096 x 4096", ClaimingSize(square, {4096, 4096}), eQUORDirectDecodeOff, 12 << 20},
      {"cut in its first scan", ByteVector(tall.begin(), tall.begin() + secondScan / 8),
       eQUORDirectDecodeOff, kTallBytes / 2},
      {"cut in its second scan", ByteVector(tall.begin(), tall.begin() + secondScan + 100),
       eQUORDirectDecodeOff, kTallBytes * 3 / 2},
  };
  for (const Case& test : cases) {
    for (const uint8_t tolerant : {0, 1}) {
      // A new watch for each run, so that the peak belongs to this decode alone.
      const AllocationWatch watch;
      // The code is dropped on purpose: strict and tolerant runs may end differently, and only
      // their memory is compared.
      CodeOf([&] {
        Decode(test.file, [&](DecodeOptions* options) {
          QUORDecodeOptionsSetImageResampling(options, eQUORResamplingCubic, {100, 100});
          QUORDecodeOptionsSetDirectDecode(options, test.scale);
          QUORDecodeOptionsSetNoDecodeErrors(options, tolerant);
        });
      });
      EXPECT_LT(watch.PeakBytes(), test.mostBytes) << test.name << ", tolerant " << int{tolerant};
    }
  }
}

}  // namespace
}  // namespace QUOR::Test
