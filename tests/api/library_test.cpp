/*
 * Tests the library as a whole: its version strings, its allocator, failing creations and its stay
 * in memory after dlclose. The allocation tests rely on AllocationWatch, which counts the host's
 * allocations or makes one fail.
 */
#include <dlfcn.h>
#include <gmock/gmock.h>

#include "base/buffer.h"
#include "instances.h"
#include "support/memory_stream.h"
#include "support/test_allocator.h"

namespace QUOR::Test {
namespace {

TEST(Library, TellsItsVersionAndDate) {
  // The whole string must match: exactly four numbers with dots between them.
  EXPECT_THAT(QUORLibVersion(), testing::MatchesRegex(R"([0-9]+(\.[0-9]+){3})"));
  EXPECT_THAT(QUORLibBuildDate(),
              testing::MatchesRegex("[0-9]{4}(/[0-9]{2}){2}-[0-9]{2}(:[0-9]{2}){2}"));
}

TEST(Library, KeepsTheFirstAllocatorWhole) {
  // The first instance had no calloc of its own; this one brings the runtime's.
  const auto second = InstanceOf({});
  const AllocationWatch watch;
  const auto zeroed = Impl::Buffer<uint32_t>::Zeroed(100);
  // The zeroed memory must come from a single call to the host's allocator.
  EXPECT_EQ(watch.Calls(), 1u);
  EXPECT_THAT(std::span(zeroed), testing::Each(0u));
  // 2^62 items of 4 bytes make 2^64, which wraps to 0 in 64 bits; an unchecked product would ask
  // for nothing and succeed.
  EXPECT_EQ(Impl::CatchError([] { Impl::CallocateOrThrow(size_t{1} << 62, 4); }),
            eQUORErrorInsufficientMemory);
}

TEST(Library, ReportsFailedCreationsAsFailed) {
  QUORLibInitCallBacks withoutFree;
  withoutFree.free = nullptr;
  // Starts as a valid pointer, so the null below proves that the failed creation cleared it.
  LibraryInstance* instance = Library();
  EXPECT_EQ(QUORCreateLibInstance(&withoutFree, nullptr, 0, &instance, 0),
            eQUORErrorInvalidArgument);
  EXPECT_EQ(instance, nullptr);
  EXPECT_EQ(CodeOf([] { InstanceOf({eQUORFormatPNG, eQUORFormatJP2K}); }), eQUORErrorFailed);

  MemoryStream host;
  const std::function<void()> creations[] = {
      [] { InstanceOf({}); }, [] { Make(QUORLibCreateDecodeOptions, QUORLibDestroyDecodeOptions); },
      [&] {
        Make(QUORLibCreateInputStream, QUORLibDestroyInputStream, &host, host.InputCallbacks());
      },
      [&] {
        Make(QUORLibCreateOutputStream, QUORLibDestroyOutputStream, &host, host.OutputCallbacks());
      },
      [&] {
        Make(QUORLibCreateInputOutputStream, QUORLibDestroyInputOutputStream, &host,
             host.InputOutputCallbacks());
      }};
  for (const auto& create : creations) {
    // Only one allocation fails. The first creation meets it, and the second, under the same
    // watch, must succeed, so the failure may leave nothing behind that blocks a retry.
    const AllocationWatch failing(0);
    EXPECT_EQ(CodeOf(create), eQUORErrorFailed);
    EXPECT_EQ(CodeOf(create), eQUORErrorNone);
  }
}

TEST(Library, StaysMappedForItsThreadsAfterItIsClosed) {
  void* library = dlopen(QUOR_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  const auto version =
      reinterpret_cast<decltype(&QUORLibVersion)>(dlsym(library, "QUORLibVersion"));
  dlclose(library);
  // RTLD_NOLOAD loads nothing and answers null unless the library is still mapped.
  ASSERT_NE(dlopen(QUOR_LIBRARY_FILE, RTLD_NOW | RTLD_NOLOAD), nullptr);
  // Calling through the old pointer would crash if the code had been unmapped.
  EXPECT_STREQ(version(), QUORLibVersion());
}

}  // namespace
}  // namespace QUOR::Test
