/*
 * Encodes noise images and compares the files byte for byte with ones assembled by ExpectedFile.
 * An encoding is described first, given a palette if it holds indices, and then written. The last
 * test leaves out or spoils these steps one at a time and checks that nothing reaches the file.
 */
#include <gtest/gtest.h>

#include "support/bitmap_files.h"
#include "support/byte_builder.h"

namespace QUOR::Test {
namespace {

ByteVector ExpectedFile(const Image& image, ByteSpan palette = {}) {
  const uint32_t components = image.componentCount;
  ByteBuilder out;
  // Pixels begin after 14 + 40 = 54 bytes of headers, or at 54 + 4 * 256 = 1078 behind a palette.
  // The file size field is among the zeros.
  out.Text("BM").Zeros(8).LE(4, palette.empty() ? 54 : 1078).LE(4, 40);
  out.LE(4, image.size.width).LE(4, image.size.height).LE(2, 1).LE(2, 8 * components).Zeros(24);
  for (size_t i = 0; i < palette.size(); i += 3) {
    out.Add(ByteVector{palette[i + 2], palette[i + 1], palette[i], 0});
  }
  // A short palette is filled up with zero entries to 256, so that any 8-bit index has one.
  if (!palette.empty()) out.bytes.resize(1078);
  for (uint32_t y = image.size.height; y-- > 0;) {
    for (uint32_t x = 0; x < image.size.width; ++x) {
      for (uint32_t c = components; c-- > 0;) out.LE(1, image.At(x, y, c));
    }
    // The unsigned negation gives the bytes missing to a multiple of four: 22 * 3 = 66 needs 2.
    out.Zeros(-(image.size.width * components) % 4);
  }
  return out.bytes;
}

TEST(BmpEncoder, WritesColorsFromEveryLayout) {
  for (const QUORDimension size : {QUORDimension{1, 1}, {22, 3}, {301, 150}}) {
    const Image image = NoiseImage(size, 3);
    // The same pixels in other layouts must give the same file.
    for (const Image& host : {image, image.Rearranged({2, 1, 0}, 3, 5),
                              image.Rearranged({0, 1, 2}, 4), image.Rearranged({2, 1, 0}, 4, 1)}) {
      const BmpEncoding bmp;
      bmp.Describe(host);
      bmp.Write(host);
      EXPECT_EQ(bmp.File(), ExpectedFile(image));
    }
  }
}

TEST(BmpEncoder, WritesIndicesUnderAFullTable) {
  const ByteVector palette = NoiseImage({100, 1}, 3).bytes;
  const Image image = NoiseImage({19, 2}, 1);
  for (const Image& host : {image, image.Rearranged({1}, 2, 3)}) {
    const BmpEncoding bmp;
    bmp.Describe(host, eQUORColorSpaceIndexed);
    Check(bmp.SetPalette(palette));
    bmp.Write(host);
    EXPECT_EQ(bmp.File(), ExpectedFile(image, palette));
  }
}

TEST(BmpEncoder, RefusesWhatItCannotWriteBeforeTheFirstByte) {
  const Image indices = NoiseImage({4, 4}, 1);
  const BmpEncoding bmp;
  // Each call meets the first fault still left, so the steps below mend one at a time and their
  // order matters.
  const auto write = [&] { return CodeOf([&] { bmp.Write(indices); }); };
  EXPECT_EQ(QUOREncoderSetCommonColorBitDepth(bmp, 16), eQUORErrorInvalidArgument);
  EXPECT_EQ(QUOREncoderSetColorSpace(bmp, eQUORColorSpaceGrey), eQUORErrorUnsupportedColorSpace);
  EXPECT_EQ(bmp.SetPalette(ByteVector(3 * 257)), eQUORErrorInvalidArgument);
  EXPECT_EQ(write(), eQUORErrorFailed);  // No size.
  Check(QUOREncoderSetImageSize(bmp, indices.size));
  EXPECT_EQ(write(), eQUORErrorUnsupportedBitDepth);
  bmp.Describe(indices);
  EXPECT_EQ(write(), eQUORErrorInvalidArgument);  // One byte a pixel cannot be colours.
  Check(QUOREncoderSetColorSpace(bmp, eQUORColorSpaceIndexed));
  EXPECT_EQ(write(), eQUORErrorFailed);  // No palette.
  EXPECT_EQ(CodeOf([&] { bmp.Describe(Image::Blank({4, 4}, 4)); }), eQUORErrorInvalidArgument);
  EXPECT_TRUE(bmp.File().empty());
}

}  // namespace
}  // namespace QUOR::Test
