/*
 * Exercises what decoders and encoders share, mostly through a toy format that is written and read
 * back in memory. ToyFile encodes an image, ToyDecoding opens the bytes with chosen options, and
 * its Fill asks for the layout before it fetches the pixels through the exported functions. Turned
 * computes the expected result of an orientation independently of the library, so that a decoded
 * image can be compared pixel by pixel. The other tests look at limits, argument checks, default
 * answers, resampling with alpha, and progress callbacks.
 */
#include <gtest/gtest.h>

#include "api/guard.h"

#include "support/decoding.h"
#include "support/samples.h"
#include "support/test_allocator.h"
#include "toy_format.h"

namespace QUOR::Test {
namespace {

using namespace Impl;

// The options are a local object, so the pointer handed over is valid only until this function
// returns.
Encoding ToyEncoding() {
  ToyEncodeOptions options;
  return Encoding(CreateEncoder<ToyEncoder, OutputStream, ToyEncodeOptions>, &options);
}

ByteVector ToyFile(const Image& image) {
  Encoding toy = ToyEncoding();
  toy.Describe(image);
  toy.Write(image);
  return toy.Close();
}

// Creates a toy decoder through a registry of its own; everything after that goes by the exports.
struct ToyDecoding {
  // The options must be set before the decoder is created, because creation receives them. The
  // registry knows the toy format alone and ends with this constructor, while the decoder lives on
  // in the member.
  explicit ToyDecoding(ByteVector bytes, const Configure& configure = {}) : file(std::move(bytes)) {
    if (configure) configure(&options);
    DecoderFactory registry;
    registry.Register(kToyFormat);
    decoder = registry.CreateDecoder(stream, options);
  }

  Image Fill(QUORDimension size, uint32_t tile = eQUORWholeImage) {
    Image image =
        Image::Blank(size, decoder->GetComponentCount(), decoder->GetCommonColorBitDepth());
    // The query needs somewhere to put the order, but it is not copied: the image keeps the order
    // that Blank gave it. The size of the buffer comes from the decoder's own total and not from
    // the size passed in.
    const uint32_t* order = nullptr;
    uint64_t total = 0;
    Check(QUORDecoderGetPixelPartInfoBigFilesSupported(decoder.get(), 0, &image.componentCount,
                                                       &order, &image.bitsPerPixel, &image.rowBytes,
                                                       &total));
    image.bytes = ByteVector(total);
    void* buffer = image.bytes.data();
    Check(QUORDecoderFillPixelPartBuffers(decoder.get(), &buffer, 1, tile));
    return image;
  }

  // The order of these members matters. The host is built from the file and the stream points to
  // the host, so they must be initialised in this sequence; the decoder comes last and is
  // therefore destroyed before the stream and options it was created with.
  ByteVector file;
  MemoryStream host{file};
  InputStream stream{&host, MemoryStream::InputCallbacks(), InputStream::kCacheSize};
  DecodeOptions options;
  std::unique_ptr<Decoder> decoder;
};

// The orientation is captured by value, so the returned function may outlive this call.
Configure Turn(uint32_t orientation) {
  return
      [=](DecodeOptions* options) { QUORDecodeOptionsSetImageOrientation(options, orientation); };
}

// Where each orientation takes a pixel, as EXIF defines them.
Image Turned(const Image& image, uint32_t orientation) {
  const uint32_t w = image.size.width, h = image.size.height;
  // Orientations 4 to 7 swap the axes, so width and height change places. The numbers start at 0
  // for upright, one less than the EXIF values.
  Image turned = Image::Blank(orientation >= 4 ? QUORDimension(h, w) : image.size,
                              image.componentCount, image.bitDepth);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t rx = w - 1 - x, ry = h - 1 - y;
      // Indexed by orientation. In an image 3 wide and 2 high, pixel (0, 0) has rx = 2 and ry = 1;
      // orientation 5 takes it to (1, 0), the top right corner of the 2 by 3 result, which is a
      // clockwise turn.
      const QUORPoint to[] = {{x, y}, {rx, y}, {rx, ry}, {x, ry},
                              {y, x}, {ry, x}, {ry, rx}, {y, rx}};
      for (uint32_t c = 0; c < image.componentCount; ++c) {
        turned.Set(to[orientation].x, to[orientation].y, c, image.At(x, y, c));
      }
    }
  }
  return turned;
}

TEST(DecoderBase, TurnsPixelsOfEverySizeIntoPackedRows) {
  for (const Image& image :
       {NoiseImage({1, 1}, 3), NoiseImage({150, 70}, 1), NoiseImage({70, 131}, 2),
        NoiseImage({131, 67}, 3), NoiseImage({65, 64}, 4), NoiseImage({9, 70}, 5),
        NoiseImage({70, 9}, 3, 16), NoiseImage({9, 9}, 4, 16), NoiseImage({5, 3}, 5, 16)}) {
    for (uint32_t orientation = 1; orientation <= 7; ++orientation) {
      const Image expected = Turned(image, orientation);
      ToyDecoding toy(ToyFile(image), Turn(orientation));
      EXPECT_EQ(toy.decoder->GetImageSize(), expected.size);
      const Image turned = toy.Fill(expected.size);
      EXPECT_EQ(turned.rowBytes, expected.rowBytes);
      EXPECT_EQ(MaxDifference(turned, expected), 0u)
          << image.size << ", orientation " << orientation;
    }
  }
}

TEST(DecoderBase, TurnsTheSizeThatIsReallyDelivered) {
  const Image image = SmoothImage({40, 30}, 3);
  for (const QUORDimension target :
       {QUORDimension(0, 0), QUORDimension(0, 90), QUORDimension(16, 50)}) {
    const auto resize = [&](DecodeOptions* options) {
      QUORDecodeOptionsSetImageResampling(options, eQUORResamplingBicubic, target);
    };
    // The reference is the decoder's own upright output for the same target, so the test judges
    // the turn and not the resampling. The target is meant before the turn: 16 by 50 comes out as
    // 50 by 16.
    const Image upright =
        ToyDecoding(ToyFile(image), resize).Fill(IsEmpty(target) ? image.size : target);
    const Image expected = Turned(upright, eQUOROrientationRotateClockwise);
    ToyDecoding toy(ToyFile(image), [&](DecodeOptions* options) {
      resize(options);
      Turn(eQUOROrientationRotateClockwise)(options);
    });
    EXPECT_EQ(MaxDifference(toy.Fill(expected.size), expected), 0u) << target;
  }
}

// Some formats resample, and some ignore the target; the turn must go by what each really does.
TEST(DecoderBase, TurnsWhatEveryFormatDelivers) {
  for (const Sample& sample : Samples()) {
    if (!sample.IsSmall()) continue;
    for (const QUORDimension target : {QUORDimension(0, 0), QUORDimension(53, 5)}) {
      SCOPED_TRACE(testing::Message() << sample.name << ", " << target);
      const auto decode = [&](QUOROrientation orientation) {
        const Configure configure = [&](DecodeOptions* options) {
          if (sample.format == eQUORFormatAVIF) {
            QUORDecodeOptionsSetBitDepth(options, eQUORBitDepthOptionEightBits);
          }
          QUORDecodeOptionsSetImageResampling(options, eQUORResamplingBicubic, target);
          Turn(orientation)(options);
        };
        return Decoding(sample.file, configure).FillParts();
      };
      const std::vector<Image> parts = decode(eQUOROrientationNone);
      // Pixels smaller than a byte cannot be turned, and that is refused with an error instead of
      // being delivered upright.
      if (parts.back().bitsPerPixel < 8) {
        EXPECT_EQ(CodeOf([&] { decode(eQUOROrientationTransverse); }), eQUORErrorFailed);
        continue;
      }
      const Image& upright = parts.front();
      Image turned = decode(eQUOROrientationTransverse).front();
      // Turned rows are packed: an upright image of 53 by 5 with 24 bits per pixel must give rows
      // of 5 * 24 / 8 = 15 bytes.
      ASSERT_EQ(turned.rowBytes, upright.size.height * upright.bitsPerPixel / 8);
      turned.size.height = upright.size.width;  // The total bytes still count the rows' padding.
      EXPECT_EQ(MaxDifference(turned, Turned(upright, eQUOROrientationTransverse)), 0u);
    }
  }
}

TEST(DecoderBase, RefusesWhatItCannotDeliver) {
  const auto limit = [](QUORDimension maximum, uint32_t orientation = 0) -> Configure {
    return [=](DecodeOptions* options) {
      QUORDecodeOptionsSetMaxDimensions(options, maximum);
      Turn(orientation)(options);
    };
  };
  // The image is 8 by 4. A maximum of exactly that passes, and one less on either side fails.
  // Transposed it is 4 by 8, so the same maximum fails: the limit applies to the turned size.
  // Orientation 8 is the first value past the valid ones.
  const struct {
    uint32_t bitDepth;
    Configure configure;
    QUORError code;
  } cases[] = {{8, limit({8, 4}), eQUORErrorNone},
               {8, limit({7, 4}), eQUORErrorInvalidDimensions},
               {8, limit({8, 3}), eQUORErrorInvalidDimensions},
               {8, limit({8, 4}, eQUOROrientationTranspose), eQUORErrorInvalidDimensions},
               {8, Turn(8), eQUORErrorInvalidArgument},
               {4, Turn(eQUOROrientationRotate180), eQUORErrorFailed}};
  for (const auto& c : cases) {
    // The decoder is created outside CodeOf, so the options must not fail at creation; the
    // expected code has to come out of Fill.
    ToyDecoding toy(ToyFile(NoiseImage({8, 4}, 1, c.bitDepth)), c.configure);
    EXPECT_EQ(CodeOf([&] { toy.Fill({8, 4}, /*tile=*/3); }), c.code);
  }
}

TEST(DecoderBase, OffersNoBandsOfATurnedImage) {
  const ByteVector file = ToyFile(NoiseImage({4, 4}, 1));
  EXPECT_EQ(QUORDecoderSetMaxTileBufferSize(ToyDecoding(file).decoder.get(), -1), eQUORErrorNone);
  EXPECT_EQ(QUORDecoderSetMaxTileBufferSize(ToyDecoding(file, Turn(1)).decoder.get(), -1),
            eQUORErrorEndOfData);
}

TEST(DecoderExports, APartOfFourGibibytesNeedsTheWideQuery) {
  // A handwritten header without the pixels it announces. The part it describes takes 2^32 bytes,
  // one more than a 32-bit total can hold.
  ToyDecoding toy({'T', 'O', 'Y', 0xFF, 0xFF, 0, 0, 0, 0, 1, 0, 1, 8});
  uint32_t count, bits, row, total;
  uint64_t wideRow, wideTotal;
  const uint32_t* order;
  EXPECT_EQ(QUORDecoderGetPixelPartInfo(toy.decoder.get(), 0, &count, &order, &bits, &row, &total),
            eQUORErrorLimitExceeded);
  // The variables had no initial values, so this shows that the failing query still writes
  // defaults to its outputs, with 1 and not 0 for the bits and the total.
  EXPECT_EQ(std::tuple(count, order, bits, row, total), std::tuple(0u, nullptr, 1u, 0u, 1u));
  Check(QUORDecoderGetPixelPartInfoBigFilesSupported(toy.decoder.get(), 0, &count, &order, &bits,
                                                     &wideRow, &wideTotal));
  EXPECT_EQ(wideTotal, uint64_t{1} << 32);
}

TEST(DecoderExports, CheckTheirArgumentsAndAnswerWithDefaults) {
  ToyDecoding toy(ToyFile(NoiseImage({4, 4}, 1)));
  Decoder* decoder = toy.decoder.get();
  // Starting at 7 makes it visible that the defaults are written even though the call answers that
  // it is not implemented.
  uint32_t unit = 7, present = 7;
  double x = 0, y = 0;
  EXPECT_EQ(QUORDecoderGetImageResolution(decoder, &unit, &x, &y, &present),
            eQUORErrorNotImplemented);
  EXPECT_EQ(std::tuple(unit, x, y, present), std::tuple(0u, -1.0, -1.0, 0u));

  QUORDimension tile;
  void* missing = nullptr;
  EXPECT_EQ(QUORDecoderGetTileInfo(decoder, &tile, nullptr), eQUORErrorFailed);
  EXPECT_EQ(QUORDecoderGetPackingInfo(decoder, nullptr, nullptr), eQUORErrorInvalidArgument);
  EXPECT_EQ(QUORDecoderFillPixelPartBuffers(decoder, &missing, 1, eQUORWholeImage),
            eQUORErrorInvalidArgument);
  EXPECT_EQ(QUORDecoderFillPixelPartBuffers(decoder, &missing, 0, eQUORWholeImage),
            eQUORErrorInvalidArgument);
  EXPECT_FALSE(QUORDecoderGetDirectDecode(nullptr, eQUORFormatJPEG));
}

TEST(EncoderExports, CheckTheirArgumentsBeforeTheFormat) {
  const Encoding toy = ToyEncoding();
  const uint8_t data[] = {1};
  // Pairs of calls show the order of the checks. XMP data that is null with length 1 is a bad
  // argument, while null with length 0 passes the check and reaches the format, which has no XMP.
  // Likewise the private chunk goes from a bad argument to unsupported when its count rises from 0
  // to 1.
  const std::pair<QUORError, QUORError> results[] = {
      {QUOREncoderSetXMPData(toy, data, -1), eQUORErrorInvalidArgument},
      {QUOREncoderSetXMPData(toy, nullptr, 1), eQUORErrorInvalidArgument},
      {QUOREncoderSetXMPData(toy, nullptr, 0), eQUORErrorNotImplemented},
      {QUOREncoderSetICCProfile(toy, data, 0), eQUORErrorInvalidArgument},
      {QUOREncoderSetMetaDataBlob(toy, eQUORFormatPNG, 0, nullptr, 1), eQUORErrorInvalidArgument},
      {QUOREncoderRegisterProgressCallback(toy, {}, nullptr), eQUORErrorInvalidArgument},
      {QUOREncoderWriteHeader(toy), eQUORErrorNotSupported},
      {QUOREncoderEncodeNRows(toy, nullptr, 1, 0, 1), eQUORErrorNotSupported},
      {QUOREncoderFinishEncoding(toy), eQUORErrorNotSupported},
      {QUORWritePrivateChunk(toy, "prIv", 0, 6, 0, data), eQUORErrorInvalidArgument},
      {QUORWritePrivateChunk(toy, "prIv", 0, 6, 1, data), eQUORErrorNotSupported},
      {QUOREncoderEncodeNextImage(toy), eQUORErrorNotImplemented}};
  for (const auto& result : results) EXPECT_EQ(result.first, result.second) << &result - results;
}

TEST(EncoderBase, RefusesALayoutThatLeadsOutsideThePixels) {
  // The second image is copied before the first is changed, so each has one flaw: a row one byte
  // shorter than before, or a component at place 3 of a pixel whose places end at 2, which would
  // reach into the next pixel.
  Image shortRows = NoiseImage({4, 4}, 3), strayComponent = shortRows;
  --shortRows.rowBytes;
  strayComponent.order[2] = 3;
  EXPECT_EQ(CodeOf([&] { ToyFile(shortRows); }), eQUORErrorInvalidArgument);
  EXPECT_EQ(CodeOf([&] { ToyFile(strayComponent); }), eQUORErrorInvalidArgument);
}

TEST(EncoderBase, KeepsTransparentColorOutOfResampledPixels) {
  for (const uint32_t depth : {8u, 16u}) {
    // Opaque green beside invisible red, with blue stored first.
    const uint32_t max = (1u << depth) - 1;
    Image image = Image::Blank({16, 8}, 4, depth).Rearranged({2, 1, 0, 3});
    for (uint32_t i = 0; i < 16 * 8; ++i) {
      const bool left = i % 16 < 8;
      image.Set(i % 16, i / 16, left ? 1 : 0, max);
      image.Set(i % 16, i / 16, 3, left ? max : 0);
    }
    // The copy serves to show that resampling and the weighting by alpha leave the caller's pixels
    // alone.
    const ByteVector before = image.bytes;
    Encoding toy = ToyEncoding();
    toy.Describe(image);
    Check(QUOREncoderSetTransparencyType(toy, eQUORTransparencyAlpha));
    Check(QUOREncoderSetImageResampling(toy, eQUORResamplingBicubic, {5, 4}));
    toy.Write(image);
    EXPECT_EQ(image.bytes, before);

    const Image small = ToyDecoding(toy.Close()).Fill({5, 4});
    // Column 2 of 5 covers source columns 6.4 to 9.6 and so straddles the edge at 8, which gives
    // about half the alpha. Weighted by alpha, the invisible red adds nothing and green stays at
    // the maximum; plain averaging would give roughly half of both.
    EXPECT_NEAR(small.At(2, 1, 3), max / 2, max / 8);
    EXPECT_LE(small.At(2, 1, 0), max / 50);
    EXPECT_EQ(small.At(2, 1, 1), max);
  }
}

TEST(EncoderBase, EncodesThePixelsThemselvesAtTheirOwnSize) {
  const Image image = NoiseImage({64, 32}, 3);
  const ByteVector plain = ToyFile(image);
  for (const QUORDimension size : {QUORDimension(64, 32), QUORDimension(0, 16)}) {
    Encoding toy = ToyEncoding();
    toy.Describe(image);
    Check(QUOREncoderSetImageResampling(toy, eQUORResamplingBicubic, size));
    // The watch starts after the setup, so its peak covers the writing alone. Both the image's own
    // size and an empty target must take the path without resampling.
    const AllocationWatch watch;
    toy.Write(image);
    EXPECT_LT(watch.PeakBytes(), image.bytes.size()) << size;  // No copy of the pixels.
    EXPECT_EQ(toy.Close(), plain);
  }
}

TEST(EncoderBase, StopsWhenTheHostSaysSo) {
  const Image image = NoiseImage({4, 4}, 1);
  Encoding toy = ToyEncoding();
  uint32_t calls = 0;
  QUORProgressCallback callback;
  // Returns true on the first call and false on the second. The final count of 2 shows that no
  // further call follows a refusal.
  callback.progress = [](void* count, uint32_t, uint32_t) {
    return ++*static_cast<uint32_t*>(count) < 2;
  };
  Check(QUOREncoderRegisterProgressCallback(toy, callback, &calls));
  toy.Describe(image);
  toy.Write(image);
  EXPECT_EQ(calls, 2u);
}

}  // namespace
}  // namespace QUOR::Test
