#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine_decoding.h"
#include "formats/jpeg/engine.h"
#include "jpeg/syntax.h"
#include "platform/processor.h"
#include "support/byte_builder.h"
#include "support/test_allocator.h"

namespace QUOR::Test {
namespace {

using namespace GXJPEG::Impl;

// Large enough for the engine to use several threads.
const Image& Picture() {
  static const Image image = SmoothImage({811, 203}, 3);
  return image;
}

const Libjpeg::WriteOptions kLayouts[] = {
    {.sampling = kSampling420},
    {.sampling = kSampling420, .restartRows = 1},
    {.restartInterval = 17},
    {.restartInterval = 5},
    {.sampling = kSampling420, .progressive = true},
    {.sampling = {{2, 1}}, .scans = {{{0}}, {{1}}, {{2}}}},
};

TEST(Engine, OutputDependsOnNeitherThreadsNorBandsNorInstructions) {
  for (const Libjpeg::WriteOptions& layout : kLayouts) {
    SCOPED_TRACE(&layout - kLayouts);
    const ByteVector file = MakeJpeg(Picture(), layout);
    const auto decode = [&](EngineSettings settings) {
      settings.filter = eGXJPEGUpsampleSmooth;
      return EngineDecode(file, settings).bytes;
    };
    const ByteVector expected = decode({.threadCount = 1});
    for (const uint32_t threads : {0, 3, 100})
      EXPECT_EQ(decode({.threadCount = threads}), expected);
    EXPECT_EQ(decode({.parallelHuffman = false}), expected);
    EXPECT_EQ(decode({.workers = GXThreading::WorkerKind::kInline}), expected);
    EXPECT_EQ(EngineDecoding(file, {.filter = eGXJPEGUpsampleSmooth}).DecodeInBands().bytes,
              expected);
    const Impl::BaselineInstructionsOnly sse2;
    EXPECT_EQ(decode({}), expected);
  }
}

TEST(Engine, BandIsAnMcuRowForEachThreadThatCanDecodeOne) {
  const uint16_t expected[] = {16, 64, 32, 8, 203, 203};
  for (size_t i = 0; i < std::size(kLayouts); ++i) {
    EXPECT_EQ(EngineDecoding(MakeJpeg(Picture(), kLayouts[i])).NextBand().rows, expected[i]) << i;
  }
}

TEST(Engine, WritesOnlyTheSamplesThatThePlanesDescribe) {
  const ByteVector file = MakeJpeg(SmoothImage({70, 21}, 3), {.sampling = kSampling420});
  const Image expected = EngineDecode(file).Rearranged({3, 0, 1}, 4, 5);
  Image upsideDown = Image::Blank(expected.size, 3).Rearranged({3, 0, 1}, 4, 5);
  GXJPEGPlaneDescriptor planes = PlanesOf(upsideDown, 20);
  planes.rowStride = -planes.rowStride;
  ASSERT_EQ(GXJPEGDecoderDecodeToBuffer(EngineDecoding(file), eGXJPEGColorRGB, &planes), 0);
  for (uint32_t y = 0; y < 21; ++y) {
    EXPECT_TRUE(std::equal(expected.Row(y), expected.Row(y + 1), upsideDown.Row(20 - y))) << y;
  }
}

TEST(Engine, GivesEveryFormatThatTheComponentsAllowOnEveryPath) {
  // By component count, the formats from automatic to native; 3 is not a format.
  const char* const possible[] = {"+++---++", "-------+", "+++--+++", "++--+-++"};
  for (uint32_t components = 1; components <= 4; ++components) {
    const Image image = SmoothImage({40, 16}, components);
    const ByteVector sequential = MakeJpeg(image);
    const ByteVector progressive = MakeJpeg(image, {.progressive = true});
    for (const uint32_t number : {0, 1, 2, 4, 5, 6, 7}) {
      SCOPED_TRACE(testing::Message() << components << " components, format " << number);
      const auto format = static_cast<GXJPEGColorFormat>(number);
      if (possible[components - 1][number] == '-') {
        EXPECT_EQ(StatusOf(sequential, {.format = format}), eGXJPEGErrorInvalidArgument);
        continue;
      }
      for (const uint16_t divisor : {1, 8}) {
        const EngineSettings settings = {.parameters = {divisor, divisor}, .format = format};
        const Image decoded = EngineDecode(sequential, settings);
        EXPECT_EQ(EngineDecode(progressive, settings).bytes, decoded.bytes);
        EXPECT_LT(std::ranges::count(decoded.bytes, 0xAB), std::ssize(decoded.bytes) / 4);
      }
    }
  }
}

TEST(Engine, ReadsTablesFromAnotherStream) {
  const ByteVector whole = MakeJpeg(SmoothImage({33, 20}, 3));
  // libjpeg writes SOI, the DQTs, the frame header, the DHTs and the scan.
  const auto frame = whole.begin() + FindJpegMarker(whole, kSOF0);
  const auto huffman = whole.begin() + FindJpegMarker(whole, kDHT);
  const auto scan = whole.begin() + FindJpegMarker(whole, kSOS);
  ByteVector tables(whole.begin(), frame);
  tables.insert(tables.end(), huffman, scan);
  ByteVector image = {0xFF, kSOI};
  image.insert(image.end(), frame, huffman);
  image.insert(image.end(), scan, whole.end());

  EXPECT_EQ(StatusOf(image), eGXJPEGErrorScanBeforeQuantTables);
  for (const uint16_t divisor : {1, 3}) {
    ByteSpan rest = tables;
    const GXJPEGInputCallbacks source = ReadFrom(rest);
    EXPECT_EQ(EngineDecode(image, {.parameters = {divisor, divisor, 0, 0, &source}}).bytes,
              EngineDecode(whole, {.parameters = {divisor, divisor}}).bytes);
    rest = ByteSpan(tables).first(40);
    EXPECT_EQ(StatusOf(image, {.parameters = {1, 1, 0, 0, &source}}),
              eGXJPEGErrorUnexpectedEndOfData);
  }
}

TEST(Engine, KeepsProgressiveCoefficientsInTheCallersBuffer) {
  for (const Libjpeg::Sampling luma : {Libjpeg::Sampling{1, 1}, {2, 2}, {1, 4}}) {
    const ByteVector file = MakeJpeg(Picture(), {.sampling = {luma}, .progressive = true});
    const size_t padded =
        (810 / (8 * luma.h) + 1) * (202 / (8 * luma.v) + 1) * 64 * luma.h * luma.v;
    const EngineDecoding decoder(file, {.threadCount = 1, .inPlace = true});
    Image image = decoder.Allocate();
    image.bytes.assign(2 * 3 * (8 * 811 + padded), 0xAB);
    const GXJPEGPlaneDescriptor planes = PlanesOf(image);

    const AllocationWatch watch;
    ASSERT_EQ(GXJPEGDecoderDecodeToBuffer(decoder, eGXJPEGColorRGB, &planes), 0);
    EXPECT_LT(watch.PeakBytes(), 2 * padded);
    EXPECT_EQ(MaxDifference(image, EngineDecode(file)), 0U);
  }
  EXPECT_EQ(StatusOf(MakeJpeg(SmoothImage({8, 8}, 2), {.progressive = true}),
                     {.format = eGXJPEGColorNative, .inPlace = true}),
            eGXJPEGErrorBadScanHeader);
}

TEST(Engine, RefusesWhatItCannotDo) {
  const Image image = SmoothImage({100, 50}, 3);
  const ByteVector file = MakeJpeg(image);
  EXPECT_EQ(StatusOf(file, {.mode = eGXJPEGDecodeRefused}), eGXJPEGErrorUnsupportedMode);
  EXPECT_EQ(StatusOf(MakeJpeg(image, {.sampling = {{2, 1}}}), {.mode = eGXJPEGDecodeHalf}),
            eGXJPEGErrorUnsupportedLayout);
  // The mode is held against the frame header as soon as that is read.
  EXPECT_EQ(
      StatusOf(ByteSpan(file).first(FindJpegMarker(file, kDHT)), {.mode = eGXJPEGDecodeRefused}),
      eGXJPEGErrorUnsupportedMode);
  EXPECT_EQ(StatusOf(file, {.parameters = {0, 0, 100, 50}}), eGXJPEGErrorUnexpected);
  const EngineSettings invalid[] = {{.parameters = {8, 8}, .mode = eGXJPEGDecodeHalf},
                                    {.parameters = {0, 0, 0, 10}},
                                    {.parameters = {0, 0, 200, 10}},
                                    {.parameters = {2, 2}, .format = eGXJPEGColorGrey},
                                    {.filter = GXJPEGUpsamplingFilter{1}}};
  for (const EngineSettings& settings : invalid) {
    EXPECT_EQ(StatusOf(file, settings), eGXJPEGErrorInvalidArgument) << &settings - invalid;
  }
}

TEST(Engine, DecodesFromMemoryOnceItHasAScheduler) {
  Impl::InitializeJpegEngine();
  const ByteVector file = MakeJpeg(SmoothImage({40, 24}, 3));
  const GXJPEGMemoryBuffer memory = {file.data(), static_cast<uint32_t>(file.size())};
  GXJPEGDecodeParameters parameters;
  ASSERT_EQ(GXJPEGDecoderInitParameters(&parameters), 0);
  GXJPEGDecoder* decoder = nullptr;
  EXPECT_EQ(GXJPEGDecoderCreateFromMemoryReduced(&memory, &parameters, 1, nullptr, &decoder, 2, 3),
            eGXJPEGErrorInvalidArgument);
  ASSERT_EQ(GXJPEGDecoderCreateFromMemoryReduced(&memory, &parameters, 1, nullptr, &decoder, 2, 2),
            0);

  Image image = Image::Blank({20, 12}, 3);
  GXJPEGPlaneDescriptor planes = PlanesOf(image);
  planes.rowStride *= 2;
  const auto decode = [&](uint16_t divisor) {
    return GXJPEGDecoderDecodeToReducedBuffer(decoder, eGXJPEGColorRGB, &planes, divisor, divisor);
  };
  EXPECT_EQ(decode(2), eGXJPEGErrorInvalidTaskScheduler);
  GXJPEGDecodeOptions options;
  EXPECT_EQ(GXJPEGDecoderGetOptions(decoder, &options), 0);
  GXThreading::FillWorkerFunctionTable(&options.scheduler, GXThreading::WorkerKind::kInline);
  EXPECT_EQ(GXJPEGDecoderSetOptions(decoder, &options), 0);
  EXPECT_EQ(decode(4), eGXJPEGErrorInvalidArgument);
  EXPECT_EQ(decode(2), eGXJPEGErrorNone);
  EXPECT_EQ(image.bytes, EngineDecode(file, {.mode = eGXJPEGDecodeHalf}).bytes);
  EXPECT_EQ(decode(2), eGXJPEGErrorInvalidArgument);
  GXJPEGDecoderDestroy(decoder);
}

// One pass of the scaled decoder's filter, which also transposes.
Image ReduceRows(const Image& source, uint32_t length, double ratio) {
  const auto keys = [](double t) {
    return t < 1 ? (1.25 * t - 2.25) * t * t + 1 : t < 2 ? ((3.75 - 0.75 * t) * t - 6) * t + 3 : 0;
  };
  Image result = Image::Blank({length, source.size.width}, source.componentCount);
  for (uint32_t j = 0; j < length; ++j) {
    const double centre = (j + 0.5) / length * source.size.height;
    const int first = std::max<int>(centre - 2 * ratio + 0.5, 0);
    std::vector<double> weights;
    double sum = 0;
    for (int i = first; i < std::min<int>(centre + 2 * ratio + 0.5, source.size.height); ++i) {
      sum += weights.emplace_back(keys(std::abs(i + 0.5 - centre) / ratio));
    }
    for (size_t x = 0; x < source.rowBytes; ++x) {
      int value = 8192;
      for (size_t i = 0; i < weights.size(); ++i) {
        value += static_cast<int>(weights[i] / sum * 16384 + 0.5) * source.Row(first + i)[x];
      }
      result.Set(j, x / 3, x % 3, std::clamp(value >> 14, 0, 255));
    }
  }
  return result;
}

TEST(ScaledDecoder, KeepsToTheFramesOwnFormat) {
  const ByteVector file = MakeJpeg(SmoothImage({40, 24}, 3));
  const EngineDecoding decoder(file, {.parameters = {2, 2}});
  for (const GXJPEGColorFormat format : {eGXJPEGColorRGB, eGXJPEGColorGrey}) {
    uint8_t isDirect = 2;
    GXJPEGImageDescription description = {};
    EXPECT_EQ(GXJPEGDecoderSetOutputColorFormat(decoder, format), 0);
    EXPECT_EQ(GXJPEGDecoderCanDecodeDirect(decoder, &isDirect), 0);
    EXPECT_EQ(isDirect, format == eGXJPEGColorRGB);
    EXPECT_EQ(GXJPEGDecoderReadHeader(decoder, nullptr, &description), 0);
    EXPECT_EQ(description.colorFormat, eGXJPEGColorRGB);
  }
  Image image = decoder.Allocate();
  const GXJPEGPlaneDescriptor planes = PlanesOf(image);
  EXPECT_EQ(GXJPEGDecoderDecodeToBuffer(decoder, eGXJPEGColorInvertedCMYK, &planes), 0);
  EXPECT_EQ(image.bytes, EngineDecode(file, {.parameters = {2, 2}}).bytes);
}

TEST(ScaledDecoder, FiltersColumnsAndThenRows) {
  struct Case {
    GXJPEGDecodeParameters parameters;
    bool simd;
    QUORDimension size;
    double horizontalRatio;
  };
  const Case cases[] = {{{2, 2}, true, {75, 150}, 2},
                        {{0, 0, 100, 47}, true, {100, 47}, 2},
                        {{0, 0, 100, 47}, false, {100, 47}, 1.5},
                        {{0, 1, 29}, true, {29, 301}, 6},
                        {{0, 0, 50, 9}, true, {50, 9}, 4},
                        {{0, 0, 17, 300}, true, {17, 300}, 8},
                        {{1, 7}, true, {150, 43}, 1},
                        {{400, 400}, true, {1, 1}, 150}};
  const Image noise = NoiseImage({150, 301}, 3);
  for (const bool progressive : {false, true}) {
    const ByteVector file = MakeJpeg(noise, {.sampling = kSampling420, .progressive = progressive});
    for (const Case& c : cases) {
      const Image full = EngineDecode(file, {.simd = c.simd});
      const Image expected = ReduceRows(ReduceRows(full, c.size.height, 301.0 / c.size.height),
                                        c.size.width, c.horizontalRatio);
      const EngineSettings settings = {.parameters = c.parameters, .simd = c.simd};
      EXPECT_EQ(MaxDifference(EngineDecode(file, settings), expected), 0U) << c.size;
      EXPECT_EQ(MaxDifference(EngineDecoding(file, settings).DecodeInBands(), expected), 0U);
    }
  }
}

// Reductions to a target keep their samples to the bit, whatever the ratio (so however many output
// rows sum at once and however tall a fetch), the threads and the kernels.
TEST(Engine, ResamplesToATargetAsItAlwaysHas) {
  struct Case {
    QUORDimension size;
    uint32_t componentCount;
    uint16_t targetWidth;
    uint16_t targetHeight;
    uint64_t checksums[2];  // Without the SIMD option and with it, which snaps the ratio.
  };
  const Case cases[] = {
      {{200, 150}, 3, 199, 149, {15489109783179672128ULL, 11750642264058736147ULL}},
      {{200, 150}, 3, 100, 150, {15041119864537679541ULL, 4742810627417024530ULL}},
      {{200, 150}, 1, 17, 9, {15787055735082570398ULL, 15787055735082570398ULL}},
      {{64, 900}, 3, 30, 3, {16457086148695987102ULL, 17990179352521111017ULL}},
      {{900, 64}, 3, 3, 60, {17797471377187036255ULL, 6286511736042116968ULL}},
      {{333, 777}, 3, 48, 32, {8219045381744992780ULL, 9686162237419919693ULL}},
      {{333, 777}, 1, 332, 300, {7894947055353515276ULL, 1436913365048422634ULL}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size.width << " x " << c.size.height << " to "
                                    << c.targetWidth << " x " << c.targetHeight);
    const ByteVector file = MakeJpeg(SmoothImage(c.size, c.componentCount));
    for (const uint32_t threadCount : {1U, 4U}) {
      for (const bool simd : {false, true}) {
        const Image image = EngineDecode(file, {.parameters = {0, 0, c.targetWidth, c.targetHeight},
                                                .threadCount = threadCount,
                                                .simd = simd});
        uint64_t checksum = 14695981039346656037ULL;
        for (const uint8_t byte : image.bytes) checksum = (checksum ^ byte) * 1099511628211ULL;
        EXPECT_EQ(checksum, c.checksums[simd]) << threadCount << simd;
      }
    }
  }
}

// A reduction holds one fetch of full rows and either a sum for each output row that the fetch
// reaches or, where that would be more, the source rows that a band of output rows spans: never
// the source rows of a whole output band of a tall kernel, nor of a whole progressive frame, whose
// driver calls the frame its band, nor a sum for each output row of a tall fetch. A frame that
// claims far more than its few blocks of data costs what its width and the target cover. With a
// restart marker after every MCU row, each thread decodes a row of its own and the fetch is as
// tall as the threads make it; a ratio near one then reaches an output row for every source row.
TEST(Engine, ReducesATallClaimInLittleMemory) {
  struct Case {
    bool progressive;
    QUORDimension claim;
    uint16_t targetWidth = 48;
    uint16_t targetHeight = 32;
    uint32_t restartRows = 0;
  };
  const Case cases[] = {{false, {60000, 60000}},
                        {true, {60000, 60000}},
                        {true, {65518, 600}},
                        {false, {65535, 1000}, 65534, 1000, 1},
                        {false, {65535, 2000}, 1000, 1999, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.claim << " to " << c.targetWidth << " x " << c.targetHeight
                                    << (c.progressive ? " progressive" : ""));
    ByteVector file = MakeJpeg(SmoothImage({64, 64}, 3),
                               {.restartRows = c.restartRows, .progressive = c.progressive});
    const size_t frame = FindJpegMarker(file, c.progressive ? kSOF2 : kSOF0);
    const size_t height = frame + 5;
    const size_t width = frame + 7;
    file[height] = c.claim.height >> 8;
    file[height + 1] = c.claim.height & 0xFF;
    file[width] = c.claim.width >> 8;
    file[width + 1] = c.claim.width & 0xFF;
    for (const uint32_t threadCount : {1U, 4U, 16U}) {
      const AllocationWatch watch;
      // The data ends long before the frame does; whatever the verdict, the cost is what is tested.
      StatusOf(file,
               {.parameters = {0, 0, c.targetWidth, c.targetHeight}, .threadCount = threadCount});
      EXPECT_LT(watch.PeakBytes(), size_t{64} << 20) << threadCount;
    }
  }
}

// A progressive frame of `claim`, three components with Y sampled 2 x 1, whose only scans are a
// first AC scan of each component, wholly runs of empty bands: 15 bits reach 32767 blocks.
ByteVector LaterScansAlone(QUORDimension claim) {
  ByteBuilder file;
  const auto segment = [&](uint8_t marker, uint16_t length) {
    file.BE(1, 0xFF).BE(1, marker).BE(2, length);
  };
  file.BE(1, 0xFF).BE(1, kSOI);
  segment(kDQT, 67);
  file.BE(1, 0).Add(ByteVector(kBlockSize, 1));
  segment(kSOF2, 17);
  file.BE(1, 8).BE(2, claim.height).BE(2, claim.width).BE(1, 3);
  for (const int component : {1, 2, 3})
    file.BE(1, component).BE(1, component == 1 ? 0x21 : 0x11).BE(1, 0);
  // One code of one bit in each table: a DC difference of 0, and EOB14.
  for (const int tableClass : {0x00, 0x10}) {
    segment(kDHT, 20);
    file.BE(1, tableClass).BE(1, 1).Zeros(15).BE(1, tableClass == 0 ? 0 : 0xE0);
  }
  const uint32_t linesDown = (claim.height + 7) / 8;
  for (const int component : {1, 2, 3}) {
    segment(kSOS, 8);
    file.BE(1, 1).BE(1, component).BE(1, 0).BE(1, 1).BE(1, 63).BE(1, 0);
    const uint32_t blocksAcross = ((component == 1 ? claim.width : (claim.width + 1) / 2) + 7) / 8;
    std::vector<bool> bits;
    for (uint64_t left = uint64_t{blocksAcross} * linesDown; left > 0;
         left -= std::min<uint64_t>(left, 32767)) {
      bits.push_back(false);
      bits.insert(bits.end(), 14, true);
    }
    bits.resize((bits.size() + 7) / 8 * 8, true);
    for (size_t i = 0; i < bits.size(); i += 8) {
      uint8_t byte = 0;
      for (size_t b = 0; b < 8; ++b) byte = static_cast<uint8_t>(byte << 1 | bits[i + b]);
      file.BE(1, byte);
      if (byte == 0xFF) file.BE(1, 0);
    }
  }
  file.BE(1, 0xFF).BE(1, kEOI);
  return file.bytes;
}

// Later scans add only to the rows that their component's first DC scan reached, which cost that
// scan a code for each of their blocks: runs of empty bands before it hold no rows, however many
// they reach. Such a frame has nothing to show; it is damage, and its cost is what is tested.
TEST(Engine, HoldsNoRowsThatOnlyLaterScansReach) {
  const ByteVector file = LaterScansAlone({28689, 600});
  for (const uint32_t threadCount : {1U, 4U}) {
    const AllocationWatch watch;
    EXPECT_EQ(StatusOf(file, {.parameters = {0, 0, 48, 32}, .threadCount = threadCount}),
              eGXJPEGErrorUnexpectedEndOfData);
    EXPECT_LT(watch.PeakBytes(), size_t{16} << 20) << threadCount;
    EXPECT_EQ(StatusOf(file, {.parameters = {0, 0, 48, 32}, .strict = true}),
              eGXJPEGErrorBadScanHeader);
  }
}

}  // namespace
}  // namespace QUOR::Test
