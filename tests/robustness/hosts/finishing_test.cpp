// A TIFF or GIF file ends with bytes that only QUOREncoderFinishEncoding can report on. The host
// fails its n-th write, seek, position query or allocation, for every n: each failure reaches a
// call's code, and a file that lost bytes is never reported finished. An encoder may do without
// some memory, if the file comes out whole.

#include <gtest/gtest.h>

#include "robustness/catalogue.h"
#include "support/reading.h"
#include "support/test_allocator.h"

namespace QUOR::Test {
namespace {

enum Service { kWrite, kSeek, kPosition, kAllocation };
constexpr const char* kServiceNames[] = {"write", "seek", "position query", "allocation"};

std::vector<Recipe> FilesToFinish() {
  std::vector<Recipe> recipes;
  for (const Recipe& recipe : Recipes()) {
    if (recipe.format != eQUORFormatTIFF && recipe.format != eQUORFormatGIF) continue;
    recipes.push_back(recipe);
    recipes.back().steps.push_back(
        [](const Encoding& encoding) { Check(QUOREncoderFinishEncoding(encoding)); });
  }
  return recipes;
}

struct Outcome {
  bool hostFailed = false;
  bool anyCode = false;
  std::optional<QUORError> finish;  // None if the call was never reached.
  ByteVector file;
};

// Takes every step, whatever became of those before it.
Outcome Encode(const Recipe& recipe, uint64_t cacheSize, Service service, size_t call) {
  MemoryStream file;
  file.cached = cacheSize != 0;
  file.outputCacheSize = cacheSize;
  if (service == kWrite) file.writes.failAt = call;
  if (service == kSeek) file.seeks.failAt = call;
  if (service == kPosition) file.positions.failAt = call;
  const AllocationWatch memory(service == kAllocation ? call : AllocationWatch::kNever);

  Outcome outcome;
  const QUORError creation = CodeOf([&] {
    const Encoding encoding = recipe.create(file);
    for (const Recipe::Step& step : recipe.steps) {
      const QUORError code = CodeOf([&] { step(encoding); });
      outcome.anyCode |= code != eQUORErrorNone;
      if (&step == &recipe.steps.back()) outcome.finish = code;
    }
  });
  outcome.anyCode |= creation != eQUORErrorNone;
  outcome.hostFailed = file.writes.HasFailed() || file.seeks.HasFailed() ||
                       file.positions.HasFailed() || memory.HasFailed();
  outcome.file = std::move(file.written);
  return outcome;
}

using FinishedFile = testing::TestWithParam<Recipe>;
QUOR_TEST_EACH(FinishedFile, FilesToFinish());

TEST_P(FinishedFile, ReportsEveryFailureOfTheHost) {
  const Recipe& recipe = GetParam();
  const ByteVector right = recipe.Encode();
  // Without a cache every write goes through at once; with one, the last of them wait for the end.
  for (const uint64_t cacheSize : {uint64_t{0}, uint64_t{1000}, right.size() + 1}) {
    for (const Service service : {kWrite, kSeek, kPosition, kAllocation}) {
      for (size_t call = 0;; ++call) {
        const Outcome outcome = Encode(recipe, cacheSize, service, call);
        SCOPED_TRACE(testing::Message() << kServiceNames[service] << " " << call
                                        << " failed, with a cache of " << cacheSize << " bytes");
        // Success needs the right file; a host whose call failed may get it where the encoder
        // could do without that call, as with memory for a cache.
        if (!outcome.anyCode) {
          EXPECT_TRUE(outcome.file == right)
              << "success with a wrong file of " << outcome.file.size() << " bytes, not "
              << right.size();
          break;
        }
        EXPECT_TRUE(outcome.hostFailed) << "a needless code";
        // A call that ran short of memory may leave the file whole, but bytes that the stream
        // lost leave it broken.
        if (service != kAllocation) {
          EXPECT_NE(outcome.finish, eQUORErrorNone) << "a broken file reported finished";
        }
        if (!outcome.hostFailed) break;
      }
    }
  }
}

TEST(FinishedFiles, AreNoLongerWritten) {
  for (const Recipe& recipe : FilesToFinish()) {
    SCOPED_TRACE(recipe.name);
    MemoryStream file;
    const Encoding encoding = recipe.create(file);
    // Nothing to finish yet.
    EXPECT_EQ(QUOREncoderFinishEncoding(encoding), eQUORErrorInvalidState);
    for (const Recipe::Step& step : recipe.steps) step(encoding);
    const ByteVector finished = file.written;
    EXPECT_EQ(QUOREncoderFinishEncoding(encoding), eQUORErrorInvalidState);
    const Image image = SmoothImage({4, 4}, 3);
    encoding.Describe(image, eQUORColorSpaceRGB);
    EXPECT_EQ(CodeOf([&] { encoding.Write(image); }), eQUORErrorInvalidState);
    EXPECT_TRUE(file.written == finished);
  }
}

}  // namespace
}  // namespace QUOR::Test
