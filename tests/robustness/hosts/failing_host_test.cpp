// The host fails its n-th allocation, read, write or seek, for every n. The program's listener
// finds leaks, and the sanitizers find a task that outlives its call: buffers go at once.

#include "robustness/catalogue.h"
#include "support/reading.h"
#include "support/test_allocator.h"

namespace QUOR::Test {
namespace {

enum Service { kAllocation, kRead, kWrite, kSeek };
constexpr const char* kServiceNames[] = {"allocation", "read", "write", "seek"};

// Streams without a cache write every byte through, and an output stream's cache of this size
// holds some of them back. An input stream has a cache of its own.
constexpr uint64_t kUncached = 0;
constexpr uint64_t kCached = 1000;

// Lets one call of one service fail.
class FailingHost {
 public:
  FailingHost(ByteSpan contents, uint64_t cacheSize, Service service, size_t call)
      : file(contents), memory_(service == kAllocation ? call : AllocationWatch::kNever) {
    file.cached = cacheSize != kUncached;
    file.outputCacheSize = cacheSize;
    if (service == kRead) file.reads.failAt = call;
    if (service == kWrite) file.writes.failAt = call;
    if (service == kSeek) file.seeks.failAt = call;
  }

  bool HasFailed() const {
    return memory_.HasFailed() || file.reads.HasFailed() || file.writes.HasFailed() ||
           file.seeks.HasFailed();
  }

  MemoryStream file;

 private:
  AllocationWatch memory_;
};

// Calls run(host) with each call failing in turn, until it has nothing left to fail or answers with
// a complaint.
template <class Run>
void FailEveryCall(ByteSpan contents, uint64_t cacheSize, std::initializer_list<Service> services,
                   Run run) {
  for (const Service service : services) {
    for (size_t call = 0;; ++call) {
      FailingHost host(contents, cacheSize, service, call);
      const std::string complaint = run(host);
      EXPECT_EQ(complaint, "") << kServiceNames[service] << " " << call
                               << " failed, with a cache of " << cacheSize << " bytes";
      if (!host.HasFailed() || !complaint.empty()) break;
    }
  }
}

using FailingHostOfDecoder = testing::TestWithParam<Sample>;
QUOR_TEST_EACH(FailingHostOfDecoder, Samples());

TEST_P(FailingHostOfDecoder, GetsACodeOrTheRightAnswers) {
  const Sample& sample = GetParam();
  std::vector<Way> ways = WaysToRead(sample.format);
  // What a large sample adds is threads, and it has them in any way.
  if (kSanitized && !sample.IsSmall()) ways.resize(1);
  bool anyWayWorks = false;
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    const Reading right = Read(sample.file, way);
    anyWayWorks |= right.code == eQUORErrorNone;
    const auto read = [&](FailingHost& host) {
      return FindWrongAnswer(Read(host.file, way), right);
    };
    FailEveryCall(sample.file, kCached, {kAllocation, kRead, kSeek}, read);
    if (sample.IsSmall()) FailEveryCall(sample.file, kUncached, {kRead, kSeek}, read);
  }
  EXPECT_TRUE(anyWayWorks);
}

// A failed read is damage that the host has asked to put up with. A lack of memory is not.
TEST_P(FailingHostOfDecoder, IsToldOfMissingMemoryEvenIfItToleratesErrors) {
  if (kSanitized && !GetParam().IsSmall()) return;
  const Way way = Tolerant(WaysToRead(GetParam().format).front());
  const Reading right = Read(GetParam().file, way);
  FailEveryCall(GetParam().file, kCached, {kAllocation},
                [&](FailingHost& host) { return FindWrongAnswer(Read(host.file, way), right); });
}

// Takes every step, whatever became of those before it.
std::string EncodeStubbornly(const Recipe& recipe, FailingHost& host, const ByteVector& right) {
  bool refused = false;
  bool failedInDestructor = false;
  const QUORError creation = CodeOf([&] {
    const Encoding encoding = recipe.create(host.file);
    for (const Recipe::Step& step : recipe.steps) {
      refused |= CodeOf([&] { step(encoding); }) != eQUORErrorNone;
    }
    failedInDestructor = !host.HasFailed();
  });
  failedInDestructor &= host.HasFailed();

  if (creation != eQUORErrorNone || refused) return host.HasFailed() ? "" : "a needless code";
  // Its destructor adds the trailer, and cannot report.
  if (recipe.format == eQUORFormatGIF && failedInDestructor) {
    const ByteVector withoutTrailer(right.begin(), right.end() - 1);
    return host.file.written == withoutTrailer ? ""
                                               : "more than the trailer lost in the destructor";
  }
  if (host.file.writes.HasFailed()) return "success in spite of a failed write";
  return host.file.written == right ? "" : "success with a wrong file";
}

using FailingHostOfEncoder = testing::TestWithParam<Recipe>;
QUOR_TEST_EACH(FailingHostOfEncoder, Recipes());

TEST_P(FailingHostOfEncoder, GetsACodeOrTheRightFile) {
  const ByteVector right = GetParam().Encode();
  const auto encode = [&](FailingHost& host) { return EncodeStubbornly(GetParam(), host, right); };
  FailEveryCall({}, kCached, {kAllocation, kRead, kWrite, kSeek}, encode);
  // A cache that holds the whole file leaves every write to the encoder's last flush.
  FailEveryCall({}, right.size() + 1, {kRead, kWrite, kSeek}, encode);
  // Without a cache some encoders write byte by byte, and a small one cuts their writes anywhere.
  if (right.size() <= (kSanitized ? 1024 : 8192)) {
    for (const uint64_t cacheSize : {kUncached, uint64_t{61}})
      FailEveryCall({}, cacheSize, {kRead, kWrite, kSeek}, encode);
  }
}

}  // namespace
}  // namespace QUOR::Test
