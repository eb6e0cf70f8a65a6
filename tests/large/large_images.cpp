// Images of more than 4 GiB of pixels. They take minutes and 10 GB of memory, so they are run by
// scripts/large-images and not with the other tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "support/jpeg_encoding.h"
#include "support/libpng_judge.h"
#include "support/libtiff_judge.h"
#include "support/reading.h"
#include "support/test_allocator.h"
#include "support/tiff_encoding.h"

namespace QUOR::Test {
namespace {

// 40000 * 36000 * 3 is 4,320,000,000 bytes, some 25 MB more than 32 bits can count.
constexpr QUORDimension kSize = {40000, 36000};
// Widened before the multiplication, so that the total below is also computed in 64 bits.
constexpr uint64_t kRowBytes = uint64_t{kSize.width} * 3;
constexpr uint64_t kTotalBytes = kRowBytes * kSize.height;
static_assert(kTotalBytes > UINT32_MAX);

// The height is no multiple of this: 140 full bands leave a last one of 160 rows.
constexpr uint32_t kBandRows = 256;
constexpr uint64_t kBandBytes = kBandRows * kRowBytes;

// Slanting stripes of random colours: they compress well, and no two rows are alike.
const uint8_t* PatternRow(uint32_t y) {
  // Made once and shared by all rows. Row y starts y pixels into the line, which slants the
  // stripes, so the line needs width + height pixels for the last row to stay inside it.
  static const Image line = [] {
    constexpr uint32_t kStripe = 200;
    Image stripes = Image::Blank({kSize.width + kSize.height, 1}, 3);
    const Image colors = NoiseImage({stripes.size.width / kStripe + 1, 1}, 3);
    for (uint32_t x = 0; x < stripes.size.width; ++x) {
      std::copy_n(&colors.bytes[x / kStripe * 3], 3, &stripes.bytes[x * 3]);
    }
    return stripes;
  }();
  return &line.bytes[y * 3];
}

// The rows asked for must lie within the full height, as the shared line ends there.
Image Pattern(uint32_t top = 0, uint32_t rows = kSize.height) {
  Image image = Image::Blank({kSize.width, rows}, 3);
  for (uint32_t y = 0; y < rows; ++y) std::copy_n(PatternRow(top + y), kRowBytes, image.Row(y));
  return image;
}

bool IsPattern(const Image& image, uint32_t top = 0) {
  for (uint32_t y = 0; y < image.size.height; ++y) {
    if (std::memcmp(image.Row(y), PatternRow(top + y), kRowBytes) != 0) return false;
  }
  // An image without rows would pass the loop unseen, so it is refused here.
  return image.size.height > 0;
}

// Calls take(top, size, parts) for each band, and sees that they cover the image.
template <class Take>
void ForEachBand(const Decoding& decoding, uint64_t budget, Take take) {
  Check(QUORDecoderSetMaxTileBufferSizeBigFilesSupported(decoding, budget));
  uint32_t top = 0;
  do {
    QUORDimension size;
    // A band must start where the one before ended. A failure leaves this function only, not the
    // test that called it.
    ASSERT_EQ(decoding.Ask<QUORPoint>(QUORDecoderGetTileInfo, &size).y, top);
    take(top, size, decoding.FillParts());
    top += size.height;
  } while (decoding.Ask(QUORDecoderDecodeNextTile));
  // Catches a decoder that stops before the last row.
  EXPECT_EQ(top, kSize.height);
}

void ExpectPatternInBands(ByteSpan file, uint64_t budget) {
  const Decoding decoding(file);
  PixelPartInfo info;
  EXPECT_EQ(
      decoding.Ask<uint64_t>(QUORDecoderGetPixelPartInfoBigFilesSupported, 0u, &info.componentCount,
                             &info.componentOrder, &info.bitsPerPixel, &info.bytesPerRow),
      kTotalBytes);
  // The query with 32-bit sizes must report an error, not a total that has wrapped.
  uint32_t rowBytes = 0, totalBytes = 0;
  EXPECT_EQ(QUORDecoderGetPixelPartInfo(decoding, 0, &info.componentCount, &info.componentOrder,
                                        &info.bitsPerPixel, &rowBytes, &totalBytes),
            eQUORErrorLimitExceeded);

  ForEachBand(decoding, budget, [&](uint32_t top, QUORDimension, const std::vector<Image>& parts) {
    EXPECT_LE(parts[0].bytes.size(), budget);
    // The first band must nearly fill the budget. The huge budget cut to 32 bits would be
    // 1,000,000 bytes, or 8 rows, and would fail here. Later bands are exempt, since the last
    // holds only what remains.
    EXPECT_TRUE(top > 0 || parts[0].bytes.size() > budget - kBandBytes);
    EXPECT_TRUE(IsPattern(parts[0], top)) << "at row " << top;
  });
}

// Calls write(rows, top, count) for each band, between the header and the end.
template <class Write>
void WriteInBands(const Encoding& encoding, Write write) {
  // One band is enough to describe the pixels. The full size is set after it and before the header
  // is written.
  encoding.Describe(Pattern(0, kBandRows), eQUORColorSpaceRGB);
  Check(QUOREncoderSetImageSize(encoding, kSize));
  Check(QUOREncoderWriteHeader(encoding));
  for (uint32_t top = 0; top < kSize.height; top += kBandRows) {
    // Only one band of pixels is held at a time; the last is cut to the rows that are left.
    const Image band = Pattern(top, std::min(kBandRows, kSize.height - top));
    const void* rows = band.bytes.data();
    Check(write(&rows, top, band.size.height));
  }
  Check(QUOREncoderFinishEncoding(encoding));
}

// Holds the file written by a test and watches the library's allocations during it. The peak is
// printed when the test ends, for a person to read, and is not checked against a bound.
class LargeImage : public testing::Test {
 protected:
  // A little above 4 GiB, which must not be taken for that little.
  static constexpr uint64_t kHugeBudget = (uint64_t{1} << 32) + 1000 * 1000;

  LargeImage() {
    file_.capacity = UINT64_MAX;
    // Room for the pixels and a tenth more, so that a growing file is not copied to a larger
    // buffer, which would need both at once.
    file_.written.reserve(kTotalBytes + kTotalBytes / 10);
  }
  ~LargeImage() override {
    std::printf("%zu bytes of file; the library held at most %zu MB\n", file_.written.size(),
                memory_.PeakBytes() >> 20);
  }

  Encoding Png(uint32_t level, bool parallel) {
    const auto options = Make(QUORLibCreatePngEncodeOptions, QUORLibDestroyPngEncodeOptions);
    Check(QUORPngEncodeOptionsSetCompressionLevel(options.get(), level));
    if (parallel) Check(QUORPngEncodeOptionsParallelPngEncode(options.get()));
    return {QUORLibCreateEncoderForPNG, options.get(), &file_};
  }

  void WriteWhole(const Encoding& encoding, const Image& image) {
    encoding.Describe(image, eQUORColorSpaceRGB);
    encoding.Write(image);
  }

  void WriteTiff(const Image& image, QUORTiffCompression scheme) {
    const Encoding tiff = TiffEncoding({.scheme = scheme, .tile = {256, kBandRows}}, &file_);
    WriteWhole(tiff, image);
    // The pixels are handed over first; this call then encodes the page.
    Check(QUOREncoderEncodeNextImage(tiff));
  }

  MemoryStream file_;
  AllocationWatch memory_;
};

// Without compression the file itself passes 4 GiB.
TEST_F(LargeImage, PngInBands) {
  const Encoding png = Png(/*level=*/0, /*parallel=*/false);
  WriteInBands(png, [&](const void** rows, uint32_t top, uint32_t count) {
    return QUOREncoderEncodeNRows(png, rows, 1, count, top);
  });
  // Stored rows keep all their bytes and gain a filter byte each, so the file must be larger than
  // its pixels.
  EXPECT_GT(file_.written.size(), kTotalBytes);
  ExpectPatternInBands(file_.written, kBandBytes);
  // libpng reads the file as well, so that an error shared by the library's encoder and decoder
  // can't hide.
  EXPECT_TRUE(IsPattern(ReadWithLibpng(file_.written)));
}

TEST_F(LargeImage, PngAtOnce) {
  WriteWhole(Png(/*level=*/1, /*parallel=*/true), Pattern());
  // This budget is just below the size of the image, so the first band alone may pass 4 GiB.
  ExpectPatternInBands(file_.written, kHugeBudget);
  EXPECT_TRUE(IsPattern(ReadWithLibpng(file_.written)));
}

TEST_F(LargeImage, TiffWrittenAtOnceAndReadInBands) {
  WriteTiff(Pattern(), eQUORTiffCompressionDeflate);
  ExpectPatternInBands(file_.written, kBandBytes);
  EXPECT_TRUE(IsPattern(Decode(file_.written)));
  // The file is read three ways: in bands, whole, and by libtiff itself.
  EXPECT_TRUE(IsPattern(Libtiff::Read(file_.written).at(0).image));
}

// These pages know no bands, and come with a fourth byte to each pixel.
TEST_F(LargeImage, TiffThroughLibtiff) {
  WriteTiff(Pattern(), eQUORTiffCompressionLZW);
  const Image image = Decode(file_.written);
  // Samples every seventh row from the bottom up. With four bytes a pixel, the last row starts
  // some 5.76 GB into the image, well past 32 bits.
  for (uint32_t y = 0; y < kSize.height; y += 7) {
    // 300 pixels cross at least one border between stripes of 200, so a row that is shifted shows.
    // Rearranging drops the fourth byte.
    const Image row = image.Cropped({0, kSize.height - 1 - y}, {300, 1}).Rearranged({0, 1, 2});
    ASSERT_TRUE(std::equal(row.bytes.begin(), row.bytes.end(), PatternRow(kSize.height - 1 - y)));
  }
}

// Coefficients are all that a TIFF encoder takes in bands.
TEST_F(LargeImage, TiffInBands) {
  JpegEncoding jpeg({.method = eQUORJpegMethodBandTasks});
  WriteInBands(jpeg, [&](const void** rows, uint32_t top, uint32_t count) {
    return QUOREncoderEncodeNRows(jpeg, rows, 1, top, count);
  });

  // Read as coefficients, the JPEG can go into the TIFF without being quantised a second time.
  const Decoding source(jpeg.File(), WantCoefficients);
  // The page takes the JPEG's own tables, without which its coefficients could not be decoded.
  const Encoding tiff =
      TiffEncoding({.scheme = eQUORTiffCompressionJPEG,
                    .tile = {256, kBandRows},
                    .tableBlock = source.Blob(eQUORFormatJPEG, eQUORJpegBlobTables).value()},
                   &file_);
  Check(QUOREncoderSetImageSize(tiff, kSize));
  // A coefficient takes two bytes where a sample takes one, so the budget doubles to 61,440,000
  // bytes.
  ForEachBand(source, kBandBytes * sizeof(int16_t),
              [&](uint32_t top, QUORDimension size, const std::vector<Image>& planes) {
                std::vector<const void*> buffers;
                for (const Image& plane : planes) buffers.push_back(plane.bytes.data());
                // Says where the band lies before its planes are handed over.
                Check(QUOREncoderSetTileInfo(tiff, size, {0, top}, eQUORTiffBandCoefficients));
                Check(QUOREncoderWritePixelPartBuffers(tiff, buffers.data(), buffers.size()));
              });
  Check(QUOREncoderEncodeNextImage(tiff));

  // JPEG is lossy, so the pattern itself can't be expected. The same coefficients must give the
  // same pixels as the JPEG they came from.
  const Image expected = Decode(jpeg.File());
  ForEachBand(
      Decoding(file_.written), kBandBytes,
      [&](uint32_t top, QUORDimension, const std::vector<Image>& parts) {
        EXPECT_TRUE(std::equal(parts[0].bytes.begin(), parts[0].bytes.end(), expected.Row(top)))
            << "at row " << top;
      });
}

// Its offsets have 32 bits.
TEST_F(LargeImage, TiffFileOfMoreThan4GiBIsRefused) {
  Image noise = Image::Blank(kSize, 3);
  // One band of noise is repeated down the image. Equal rows lie 30 MB apart, far beyond the 32 KB
  // that Deflate looks back, so the repetition does not make the file smaller.
  const Image band = NoiseImage({kSize.width, kBandRows}, 3);
  for (uint32_t y = 0; y < kSize.height; ++y) {
    std::copy_n(band.Row(y % kBandRows), kRowBytes, noise.Row(y));
  }
  // Noise does not compress, so the file would need more than the 4,294,967,296 bytes that its
  // offsets reach, and writing must fail.
  EXPECT_EQ(CodeOf([&] { WriteTiff(noise, eQUORTiffCompressionDeflate); }), eQUORErrorWriteFailed);
}

}  // namespace
}  // namespace QUOR::Test
