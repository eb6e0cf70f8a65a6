/*
 * Builds the expected ICO file field by field and compares it with what IconEncoding makes of the
 * same image. An encoding goes through Describe, Write and File in that order; the last test
 * leaves out a step or sets what does not fit, and checks the error codes.
 */
#include <gtest/gtest.h>

#include "support/bitmap_files.h"
#include "support/byte_builder.h"

namespace QUOR::Test {
namespace {

// Takes the rows from the bottom up and swaps the first and third components, so c = 0 reads
// component 2, while a fourth component stays last.
ByteVector ExpectedFile(const Image& image) {
  const auto [width, height] = image.size;
  const uint32_t components = image.componentCount;
  ByteBuilder colors;
  for (uint32_t y = height; y-- > 0;) {
    for (uint32_t x = 0; x < width; ++x) {
      for (uint32_t c = 0; c < components; ++c) colors.LE(1, image.At(x, y, c < 3 ? 2 - c : c));
    }
    // Pads a row to 4 bytes by unsigned wraparound: 33 pixels of 3 components are 99 bytes, and
    // -99 % 4 gives 1.
    colors.Zeros(-(width * components) % 4);
  }
  const int64_t colorBytes = std::ssize(colors.bytes);
  // One mask bit per pixel, with rows rounded up to 32 bits: a width of 33 gives 64 / 32 * 4 = 8
  // bytes a row.
  const uint32_t maskBytes = (width + 31) / 32 * 4 * height;
  ByteBuilder out;
  out.LE(2, 0).LE(2, 1).LE(2, 1).LE(1, width).LE(1, height).LE(2, 0).LE(2, 1);
  out.LE(2, 8 * components).LE(4, 40 + colorBytes + maskBytes).LE(4, 22);
  // The height is doubled because it counts the mask rows as well.
  out.LE(4, 40).LE(4, width).LE(4, 2 * height).LE(2, 1).LE(2, 8 * components).LE(4, 0);
  return out.LE(4, colorBytes).Zeros(16).Add(colors.bytes).Zeros(maskBytes).bytes;
}

ByteVector Encode(const Image& image, QUORColorSpace colorSpace = eQUORColorSpaceRGB) {
  const IconEncoding icon;
  icon.Describe(image, colorSpace);
  icon.Write(image);
  return icon.File();
}

TEST(IconEncoder, WritesColorsFromEveryLayout) {
  for (const QUORDimension size : {QUORDimension{1, 1}, {33, 16}, {255, 255}}) {
    const Image rgb = NoiseImage(size, 3), rgba = NoiseImage(size, 4);
    for (const Image& host :
         {rgb, rgb.Rearranged({2, 1, 0}, 4, 3), rgba, rgba.Rearranged({2, 1, 0, 3}, 4, 2)}) {
      EXPECT_EQ(Encode(host), ExpectedFile(host));
    }
  }
}

TEST(IconEncoder, WritesGreyAsColor) {
  const Image grey = NoiseImage({21, 3}, 1), withAlpha = NoiseImage({21, 3}, 2);
  EXPECT_EQ(Encode(grey, eQUORColorSpaceGrey), ExpectedFile(grey.Picked({0, 0, 0})));
  EXPECT_EQ(Encode(withAlpha, eQUORColorSpaceGrey), ExpectedFile(withAlpha.Picked({0, 0, 0, 1})));
}

TEST(IconEncoder, RefusesWhatItCannotWrite) {
  const Image image = NoiseImage({4, 4}, 3);
  const IconEncoding icon;
  EXPECT_EQ(QUOREncoderSetImageSize(icon, {256, 1}), eQUORErrorInvalidArgument);
  EXPECT_EQ(QUOREncoderSetCommonColorBitDepth(icon, 16), eQUORErrorUnsupportedBitDepth);
  EXPECT_EQ(QUOREncoderSetColorSpace(icon, eQUORColorSpaceCMYK), eQUORErrorUnsupportedColorSpace);
  EXPECT_EQ(QUOREncoderSetTransparencyType(icon, eQUORTransparencyPalette),
            eQUORErrorInvalidArgument);
  EXPECT_EQ(CodeOf([&] { icon.Write(image); }), eQUORErrorFailed);

  // Alpha that the described pixels have no room for.
  icon.Describe(image);
  Check(QUOREncoderSetTransparencyType(icon, eQUORTransparencyAlpha));
  EXPECT_EQ(CodeOf([&] { icon.Write(image); }), eQUORErrorInvalidArgument);
  EXPECT_EQ(CodeOf([&] { icon.Describe(image); }), eQUORErrorInvalidArgument);
}

}  // namespace
}  // namespace QUOR::Test
