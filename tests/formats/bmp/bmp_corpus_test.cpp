/*
 * Decodes a corpus of BMP files and compares the outcome with tables of error codes and with PNG
 * pictures. A good file goes through the code check first, then, if it has a picture, through
 * checks of its colors, its fourth channel and its delivery in bands. Damaged files are checked
 * for their codes alone. A file that its test's table does not list must decode without error.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "support/decode_wishes.h"
#include "support/decoding.h"
#include "support/files.h"
#include "support/libpng_judge.h"

namespace QUOR::Test {
namespace {

constexpr DecodeWishes kInRgb = {.color = eQUORColorSpaceOptionRGB};

// Where run-length data skips pixels, the pictures are black and we deliver palette entry 0.
void PaintSkippedPixels(ByteSpan file, Image& picture) {
  const Decoding bmp(file);
  const Image indices = bmp.Fill();
  const auto* first = static_cast<const uint8_t*>(bmp.Palette().entries);
  for (size_t i = 0; i < indices.bytes.size(); ++i) {
    // The indices come as one byte a pixel and the picture as three, so index i belongs to the
    // bytes from 3 * i. Pixels really drawn with entry 0 already show its color and stay as they
    // are.
    uint8_t* const pixel = &picture.bytes[3 * i];
    if (indices.bytes[i] == 0 && (pixel[0] | pixel[1] | pixel[2]) == 0)
      std::copy_n(first, 3, pixel);
  }
}

TEST(BmpCorpus, GivesTheExpectedPicturesOrACode) {
  QUOR_SKIP_WITHOUT_CORPUS();
  const std::map<std::string, QUORError> refused = {
      {"pal2", eQUORErrorUnsupportedBitDepth},
      {"pal2color", eQUORErrorUnsupportedBitDepth},
      {"pal8badindex", eQUORErrorInvalidValue},
      {"rgb24rle24", eQUORErrorUnsupportedCompression},
      {"rgba32abf", eQUORErrorUnsupportedCompression}};
  for (const Path& path : CorpusFiles("bmp", ".bmp")) {
    SCOPED_TRACE(path);
    const ByteVector file = ReadFile(path);
    const auto refusal = refused.find(path.stem());
    const QUORError code = refusal == refused.end() ? eQUORErrorNone : refusal->second;
    EXPECT_EQ(CodeOfDecodingAll(file, kInRgb), code);
    // The suffix is added to the whole file name: pal8.bmp has its picture in pal8.bmp.png.
    const Path picture = CorpusPath("bmp/expected") / (path.filename() += ".png");
    if (code != eQUORErrorNone || !exists(picture)) continue;

    const std::string name = path.stem();
    Image expected = ReadWithLibpng(ReadFile(picture));
    if (name == "pal4rlecut" || name == "pal4rletrns") PaintSkippedPixels(file, expected);
    // The pictures truncate channels of more than 8 bits, which we round.
    const uint32_t tolerance = name == "rgb32-111110" || name == "rgba32-61754" ? 1 : 0;
    const Image colors = Decode(file, kInRgb);
    EXPECT_LE(MaxDifference(colors, expected.Picked({0, 1, 2})), tolerance);
    if (expected.componentCount == 4) {
      EXPECT_LE(MaxDifference(Decode(file), expected), tolerance);
    }
    if (name != "pal4rlecut") {  // Its data, and so its bands, end early.
      // A buffer of three rows forces many bands, which must join up to the same bytes as the
      // whole image.
      EXPECT_EQ(Decoding(file, kInRgb).FillInBands(3 * colors.rowBytes).bytes, colors.bytes);
    }
  }
}

TEST(BmpCorpus, DamagedFilesGiveTheirCodes) {
  QUOR_SKIP_WITHOUT_CORPUS();
  // The rest have faults that do not keep them from being read.
  const std::map<std::string, QUORError> codes = {
      {"Bad_badbitcount", eQUORErrorUnsupportedBitDepth},
      {"Bad_clrsUsed", eQUORErrorEndOfData},
      {"Bad_height", eQUORErrorInvalidDimensions},
      {"Bad_reallybig", eQUORErrorInvalidDimensions},
      {"Bad_shortfile", eQUORErrorEndOfData},
      {"Bad_unusual_extend_buffer_usage", eQUORErrorEndOfData},
      {"Bad_width", eQUORErrorInvalidDimensions},
      {"badpalettesize", eQUORErrorEndOfData}};
  for (const Path& path : CorpusFiles("bmp/broken", ".bmp")) {
    const auto code = codes.find(path.stem());
    EXPECT_EQ(CodeOfDecodingAll(ReadFile(path)),
              code == codes.end() ? eQUORErrorNone : code->second)
        << path;
  }
}

}  // namespace
}  // namespace QUOR::Test
