#include <fstream>
#include <map>
#include <set>

#include "gif_fixtures.h"
#include "support/files.h"

namespace QUOR::Test {
namespace {

// The values of all lines "key = value" with this key.
std::vector<std::string> Settings(const Path& file, const std::string& key) {
  std::vector<std::string> values;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(key + " = ")) values.push_back(line.substr(key.size() + 3));
  }
  return values;
}

std::vector<ByteVector> Screens(const ByteVector& file) {
  const Decoding gif(file, WithCanvas(eQUORGifCanvasWithAlpha));
  std::vector<ByteVector> screens;
  do {
    screens.push_back(gif.Fill().bytes);
  } while (gif.NextImage());
  return screens;
}

// The colour of a transparent pixel does not count.
bool LooksLike(const ByteVector& screen, const ByteVector& expected) {
  if (screen.size() != expected.size()) return false;
  for (size_t i = 0; i < screen.size(); ++i) {
    if (screen[i] != expected[i] && (i % 4 == 3 || expected[i | 3] != 0)) return false;
  }
  return true;
}

// The suite takes several images without a delay for one frame, so other screens may lie between.
bool ShowsExpectedFrames(const std::vector<ByteVector>& screens, const Path& settings) {
  auto screen = screens.begin();
  for (const std::string& name : Settings(settings, "pixels")) {
    const ByteVector expected = ReadFile(settings.parent_path() / name);
    screen = std::find_if(screen, screens.end(), [&](auto& s) { return LooksLike(s, expected); });
    if (screen++ == screens.end()) return false;
  }
  return true;
}

TEST(GifCorpus, ShowsTheExpectedFrames) {
  QUOR_SKIP_WITHOUT_CORPUS();
  const std::map<std::string, QUORError> refused = {
      {"image-zero-height", eQUORErrorEndOfData},  // These three lack their image data.
      {"image-zero-size", eQUORErrorEndOfData},       {"image-zero-width", eQUORErrorInvalidValue},
      {"invalid-code", eQUORErrorInvalidValue},       {"overflow-codes", eQUORErrorInvalidValue},
      {"overflow-codes-max", eQUORErrorInvalidValue}, {"zero-height", eQUORErrorInvalidDimensions},
      {"zero-size", eQUORErrorInvalidDimensions},     {"zero-width", eQUORErrorInvalidDimensions}};
  // The suite leaves the screen transparent around a first frame, where we show the background, and
  // does not let that frame change the screen.
  const std::set<std::string> different = {"image-inside-bg", "image-outside-bg",
                                           "image-overlap-bg", "missing-pixels", "no-data"};
  // The suite expects no frame of these, where the format gives one: an index beyond a small table
  // shows one of the table's black spares, and a plain text extension is passed over.
  const std::set<std::string> shown = {"invalid-colors", "plain-text"};

  for (const Path& settings : CorpusFiles("gif", ".conf")) {
    const std::string name = settings.stem();
    if (name == "max-size") continue;  // 16 GB of pixels.
    std::vector<ByteVector> screens;
    const ByteVector file = ReadFile(Path(settings).replace_extension(".gif"));
    const QUORError code = CodeOf([&] { screens = Screens(file); });
    EXPECT_EQ(code, refused.contains(name) ? refused.at(name) : eQUORErrorNone) << name;
    if (code != eQUORErrorNone) continue;
    EXPECT_EQ(ShowsExpectedFrames(screens, settings), !different.contains(name)) << name;
    const bool expectsNone = Settings(settings, "pixels").empty();
    EXPECT_EQ(expectsNone && !screens.empty(), shown.contains(name)) << name;
  }
}

// A screen without an image shows its background, which is too large here to be read.
TEST(GifCorpus, DescribesTheLargestScreen) {
  QUOR_SKIP_WITHOUT_CORPUS();
  const ByteVector file = ReadFile(CorpusPath("gif/max-size.gif"));
  const Decoding gif(file, WithCanvas(eQUORGifCanvasWithAlpha));
  EXPECT_EQ(gif.Size(), QUORDimension(65535, 65535));
  EXPECT_EQ(CountFrames(gif), 1u);
}

TEST(GifCorpus, ReportsTheLoopCountAndTheProfile) {
  QUOR_SKIP_WITHOUT_CORPUS();
  const std::pair<const char*, std::optional<uint32_t>> loops[] = {{"loop-infinite.gif", 0},
                                                                   {"loop-max.gif", 65535},
                                                                   {"loop-buffer.gif", 0},
                                                                   {"loop-animexts.gif", {}}};
  for (const auto& [name, count] : loops) {
    const ByteVector file = ReadFile(CorpusPath("gif") / name);
    EXPECT_EQ(Decoding(file).Integer(eQUORFormatGIF, eQUORGifValueLoopCount), count) << name;
  }

  const ByteVector file = ReadFile(CorpusPath("gif/icc-color-profile.gif"));
  const Decoding gif(file);
  CountFrames(gif);
  EXPECT_EQ(gif.Block(QUORDecoderGetICCProfile), ReadFile(CorpusPath("gif/sRGB.icc")));
}

}  // namespace
}  // namespace QUOR::Test
