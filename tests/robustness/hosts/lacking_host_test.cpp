// Hosts that lack a callback: a pipe, which cannot seek, or a stream that cannot tell where it is.
// Each gets the right pixels and file, or the code that names what it lacks; never a success with
// something else.

#include "robustness/catalogue.h"
#include "support/reading.h"

namespace QUOR::Test {
namespace {

struct Lack {
  const char* name;
  bool canSeek;
  bool canTell;
  QUORError code;  // Of a reading that needs what is lacking. Both lacking may give either.
};

constexpr Lack kLacks[] = {{"no seek", false, true, eQUORErrorNoSeekCallback},
                           {"no position", true, false, eQUORErrorNoPositionCallback},
                           {"neither", false, false, eQUORErrorNoSeekCallback}};

bool NamesTheLack(QUORError code, const Lack& lack) {
  return code == lack.code ||
         (!lack.canSeek && !lack.canTell && code == eQUORErrorNoPositionCallback);
}

// Whose decoders read straight through, so that a host that only reads forward, with the read-ahead
// of a cached stream, is enough for every way of reading them.
bool ReadsInOrder(QUORFormatCode format) {
  switch (format) {
    case eQUORFormatJPEG:
    case eQUORFormatBMP:
      return true;
    default:
      return false;
  }
}

using LackingHostOfDecoder = testing::TestWithParam<Sample>;
QUOR_TEST_EACH(LackingHostOfDecoder, Samples());

TEST_P(LackingHostOfDecoder, GetsTheRightAnswersOrTheLackNamed) {
  const Sample& sample = GetParam();
  // include/quor/png.h: EXIF behind the image data is found only over a stream that can seek and
  // tell its position, and is otherwise missing from an answer that is right for what it holds.
  if (sample.name == "png_trailing_exif") GTEST_SKIP() << "its EXIF needs both callbacks";
  std::vector<Way> ways = WaysToRead(sample.format);
  if (kSanitized) ways.resize(1);
  for (Way way : ways) {
    const Reading right = Read(sample.file, way);
    for (const Lack& lack : kLacks) {
      for (const bool cached : {true, false}) {
        for (const bool named : {false, true}) {
          SCOPED_TRACE(way.name + ", " + lack.name + (cached ? ", cached" : ", uncached") +
                       (named ? ", by its format" : ", sniffed"));
          MemoryStream host(sample.file);
          host.canSeek = lack.canSeek;
          host.canTell = lack.canTell;
          host.cached = cached;
          way.format = named ? std::optional(sample.format) : std::nullopt;
          const Reading reading = Read(host, way);
          if (reading.code == right.code) {
            EXPECT_EQ(reading.answers.size(), right.answers.size());
          } else {
            EXPECT_PRED2(NamesTheLack, reading.code, lack);
          }
          EXPECT_EQ(FindWrongAnswer(reading, right), "");
          if (ReadsInOrder(sample.format) && lack.canTell && cached) {
            EXPECT_EQ(reading.code, right.code) << "a pipe is enough";
          }
        }
      }
    }
  }
}

using LackingHostOfEncoder = testing::TestWithParam<Recipe>;
QUOR_TEST_EACH(LackingHostOfEncoder, Recipes());

TEST_P(LackingHostOfEncoder, WritesTheRightFileOrNamesTheLack) {
  const Recipe& recipe = GetParam();
  const ByteVector right = recipe.Encode();
  for (const Lack& lack : kLacks) {
    for (const bool cached : {true, false}) {
      SCOPED_TRACE(std::string(lack.name) + (cached ? ", cached" : ", uncached"));
      MemoryStream host;
      host.canSeek = lack.canSeek;
      host.canTell = lack.canTell;
      host.cached = cached;
      const QUORError code = CodeOf([&] { recipe.Encode(host); });
      if (code == eQUORErrorNone) {
        EXPECT_EQ(host.written, right);
      } else {
        EXPECT_PRED2(NamesTheLack, code, lack);
      }
    }
  }
}

// These patch what they wrote, and say so when they are created.
TEST(LackingHostOfTiffEncoder, NeedsToSeekAndTellFromTheStart) {
  for (const Lack& lack : kLacks) {
    MemoryStream host;
    host.canSeek = lack.canSeek;
    host.canTell = lack.canTell;
    const auto options = Make(QUORLibCreateTiffEncodeOptions, QUORLibDestroyTiffEncodeOptions);
    EXPECT_PRED2(NamesTheLack,
                 CodeOf([&] { Encoding(QUORLibCreateEncoderForTIFF, options.get(), &host); }), lack)
        << lack.name;
    EXPECT_EQ(host.writes.count, 0u) << lack.name;
  }
}

}  // namespace
}  // namespace QUOR::Test
