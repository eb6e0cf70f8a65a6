// The host fails its n-th allocation, read, write, seek or position query, for every n. The
// program's listener finds leaks, and the sanitizers find a task that outlives its call: buffers go
// at once.

#include <algorithm>
#include <functional>

#include "robustness/catalogue.h"
#include "support/reading.h"
#include "support/test_allocator.h"

namespace QUOR::Test {
namespace {

enum Service { kAllocation, kRead, kWrite, kSeek, kPosition };
constexpr const char* kServiceNames[] = {"allocation", "read", "write", "seek", "position"};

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
    if (service == kPosition) file.positions.failAt = call;
  }

  bool HasFailed() const {
    return memory_.HasFailed() || file.reads.HasFailed() || file.writes.HasFailed() ||
           file.seeks.HasFailed() || file.positions.HasFailed();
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

// The code that names each failing call, through every decoder and encoder. An encoder's stream
// that reads, seeks or tells passes the host's own code on, as it does for writes; a decoder's
// says that reading failed.
struct NamedFailure {
  Service service;
  std::vector<QUORError> ofDecoders;
  std::vector<QUORError> ofEncoders;
};

const NamedFailure kNamedFailures[] = {
    {kAllocation, {eQUORErrorInsufficientMemory}, {eQUORErrorInsufficientMemory}},
    {kRead, {eQUORErrorReadFailed}, {MemoryStream::kFailure, eQUORErrorReadFailed}},
    {kSeek, {eQUORErrorReadFailed}, {MemoryStream::kFailure, eQUORErrorReadFailed}},
    {kPosition, {eQUORErrorReadFailed}, {MemoryStream::kFailure, eQUORErrorReadFailed}},
    {kWrite, {}, {MemoryStream::kFailure, eQUORErrorWriteFailed}},
};

// Empty where the code names the failure, or where nothing failed. Creating a stream or options
// reports any failure as 4, so the allocations that those take come first and are not judged.
std::string FindWrongCode(QUORError code, const FailingHost& host,
                          const std::vector<QUORError>& named) {
  if (code == eQUORErrorNone || !host.HasFailed() || std::count(named.begin(), named.end(), code)) {
    return "";
  }
  return "code " + std::to_string(code);
}

template <class Setup>
size_t AllocationsOf(Setup&& setup) {
  const AllocationWatch watch;
  setup();
  return watch.Calls();
}

void ExpectNamedCodes(ByteSpan contents, Service service, uint64_t cacheSize, size_t unjudged,
                      const std::vector<QUORError>& named,
                      const std::function<QUORError(FailingHost&)>& run) {
  const size_t first = service == kAllocation ? unjudged : 0;
  for (size_t call = first;; ++call) {
    FailingHost host(contents, cacheSize, service, call);
    const QUORError code = run(host);
    EXPECT_EQ(FindWrongCode(code, host, named), "")
        << kServiceNames[service] << " " << call << " failed, with a cache of " << cacheSize;
    if (!host.HasFailed() || code != eQUORErrorNone) break;
  }
}

TEST_P(FailingHostOfDecoder, GetsTheCodeThatNamesTheFailure) {
  const Sample& sample = GetParam();
  if (kSanitized && !sample.IsSmall()) return;
  const Way way = WaysToRead(sample.format).front();
  for (const NamedFailure& failure : kNamedFailures) {
    if (failure.ofDecoders.empty()) continue;
    for (const uint64_t cacheSize : {kCached, kUncached}) {
      MemoryStream file(sample.file);
      file.cached = cacheSize != kUncached;
      const size_t setup = AllocationsOf([&] {
        Make(file.cached ? QUORLibCreateInputStream : QUORLibCreateInputStreamUncached,
             QUORLibDestroyInputStream, &file, file.OfferedInputCallbacks());
        Make(QUORLibCreateDecodeOptions, QUORLibDestroyDecodeOptions);
      });
      ExpectNamedCodes(sample.file, failure.service, cacheSize, setup, failure.ofDecoders,
                       [&](FailingHost& host) { return Read(host.file, way).code; });
    }
  }
}

// What creating the encoder takes is judged by the encoders' own tests.
TEST_P(FailingHostOfEncoder, GetsTheCodeThatNamesTheFailure) {
  // The recipe that moves a JPEG file's coefficients into tiles decodes that file in its steps,
  // over streams of its own, whose creation answers 4.
  const bool decodesInSteps = GetParam().name.ends_with("jpeg_tiles");
  for (const NamedFailure& failure : kNamedFailures) {
    if (decodesInSteps && failure.service == kAllocation) continue;
    for (const uint64_t cacheSize : {kCached, kUncached}) {
      const size_t creation = AllocationsOf([&] {
        MemoryStream file;
        file.cached = cacheSize != kUncached;
        file.outputCacheSize = cacheSize;
        GetParam().create(file);
      });
      ExpectNamedCodes(
          {}, failure.service, cacheSize, creation, failure.ofEncoders,
          [&](FailingHost& host) { return CodeOf([&] { GetParam().Encode(host.file); }); });
    }
  }
}

}  // namespace
}  // namespace QUOR::Test
