#include <gmock/gmock.h>

#include "support/decoding.h"
#include "support/encoding.h"
#include "support/files.h"
#include "support/libpng_judge.h"
#include "support/samples.h"

namespace QUOR::Test {
namespace {

using testing::HasSubstr;

class Convert : public testing::Test {
 protected:
  ToolResult Run(const Path& in, const Path& out, const std::string& more = "") const {
    const auto quoted = [&](const Path& name) { return "'" + (folder_ / name).string() + "' "; };
    return RunTool("'" QUOR_CONVERT "' " + quoted(in) + quoted(out) + more);
  }

  // Into the format, and from there into PNG for libpng to read.
  Image Through(const std::string& extension, const Path& in, const std::string& more = "") const {
    EXPECT_THAT(Run(in, "middle" + extension, more).output, HasSubstr(" x "));
    EXPECT_THAT(Run("middle" + extension, "back.png").output, HasSubstr(" x "));
    return ReadWithLibpng(ReadFile(folder_ / "back.png"), LibpngPixels::kRgba8);
  }

  TemporaryFolder folder_;
};

TEST_F(Convert, EveryKindOfPixelGoesIntoEveryFormat) {
  for (const auto& [components, depth] : {std::pair{1, 16}, {2, 8}, {3, 8}, {4, 16}}) {
    // Opaque, so that formats without alpha show the same.
    Image image = SmoothImage({48, 32}, components, depth);
    for (uint32_t i = 0; i < 48 * 32 && components % 2 == 0; ++i) {
      image.Set(i % 48, i / 48, components - 1, (1 << depth) - 1);
    }
    const ByteVector file = WriteWithLibpng(image);
    WriteFile(folder_ / "in.png", file);

    for (const char* format : {".png", ".JPG", ".gif", ".bmp", ".ico", ".tif", ".webp", ".avif"}) {
      EXPECT_GT(Psnr(Through(format, "in.png"), ReadWithLibpng(file, LibpngPixels::kRgba8)), 24)
          << format << components;
    }
    for (const char* name : {"out.jxr", "out.pdf", "out.raw"}) {
      EXPECT_TRUE(Run("in.png", name).succeeded) << name << components;
    }
    EXPECT_EQ(ReadFile(folder_ / "out.raw"), image.bytes);
  }
}

TEST_F(Convert, TakesEveryDecodersOutputButLab) {
  for (const Sample& sample : Samples()) {
    WriteFile(folder_ / "in", sample.file);
    SCOPED_TRACE(sample.name);
    // Deeper files open only with their depth reduced, as the example asks.
    const Decoding decoding(sample.file, [](DecodeOptions* options) {
      QUORDecodeOptionsSetBitDepth(options, eQUORBitDepthOptionEightBits);
    });
    const bool isLab = decoding.Ask(QUORDecoderGetColorSpace) == eQUORColorSpaceLab;
    const ToolResult result = Run("in", "out.png");
    EXPECT_EQ(result.succeeded, !isLab) << sample.name << ": " << result.output;
  }
}

TEST_F(Convert, ShrinksAndKeepsAlphaOrLaysItOnWhite) {
  const Image kept = Through(".tif", QUOR_EXAMPLES "/hills.png", "--fit 100");
  EXPECT_EQ(kept.size, QUORDimension(100, 63));
  EXPECT_LT(kept.At(0, 0, 3), 5);

  const Image flattened = Through(".bmp", QUOR_EXAMPLES "/hills.png", "--fit 1000");
  EXPECT_EQ(flattened.size, QUORDimension(320, 200));
  EXPECT_EQ(flattened.Cropped({}, {1, 1}).bytes, ByteVector(4, 255));
}

TEST_F(Convert, CmykKeepsItsLook) {
  Image cyan = Image::Blank({16, 16}, 4);
  for (size_t i = 0; i < cyan.bytes.size(); ++i) cyan.bytes[i] = i % 4 == 0 ? 0 : 255;
  const auto options = Make(QUORLibCreateTiffEncodeOptions, QUORLibDestroyTiffEncodeOptions);
  Encoding tiff(QUORLibCreateEncoderForTIFF, options.get());
  tiff.Describe(cyan, eQUORColorSpaceCMYK);
  tiff.Write(cyan);
  WriteFile(folder_ / "in.tif", tiff.Close());

  EXPECT_LE(MaxDifference(Through(".jpg", "in.tif"), cyan), 3);
  EXPECT_EQ(Decoding(ReadFile(folder_ / "middle.jpg")).Ask(QUORDecoderGetColorSpace),
            eQUORColorSpaceCMYK);
}

TEST_F(Convert, AFailureNamesTheCallAndLeavesNoFile) {
  ByteVector cut = WriteWithLibpng(NoiseImage({50, 50}, 3));
  cut.resize(cut.size() / 2);
  WriteFile(folder_ / "cut.png", cut);
  const ToolResult result = Run("cut.png", "out.jpg");
  EXPECT_FALSE(result.succeeded);
  EXPECT_THAT(result.output, HasSubstr("QUORDecoderFillPixelPartBuffers: eQUORErrorFailed"));
  EXPECT_FALSE(exists(folder_ / "out.jpg"));

  // A file that cannot take the place of what stands there is not left half written beside it.
  create_directory(folder_ / "taken.png");
  const ToolResult blocked = Run(QUOR_EXAMPLES "/hills.png", "taken.png");
  EXPECT_FALSE(blocked.succeeded);
  EXPECT_THAT(blocked.output, HasSubstr("cannot write"));
  EXPECT_FALSE(exists(folder_ / "taken.png.partial"));
}

}  // namespace
}  // namespace QUOR::Test
