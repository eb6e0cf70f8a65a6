#include <dlfcn.h>
#include <gmock/gmock.h>

#include "base/buffer.h"
#include "support/host.h"
#include "support/memory_stream.h"
#include "support/test_allocator.h"

namespace QUOR::Test {
namespace {

Handle<LibraryInstance> InstanceOf(const std::vector<QUORFormatType>& formats, uint32_t count) {
  LibraryInstance* instance = nullptr;
  Check(QUORCreateLibInstance(nullptr, formats.data(), count, &instance, 0));
  return {instance, QUORDestroyLibInstance};
}

// The code of a creation over `file`, and whether it made a decoder.
template <class Create>
std::pair<QUORError, bool> TryDecoder(const ByteVector& file, Create create) {
  MemoryStream host(file);
  const auto stream = Make(QUORLibCreateInputStreamUncached, QUORLibDestroyInputStream, &host,
                           MemoryStream::InputCallbacks());
  const auto options = Make(QUORLibCreateDecodeOptions, QUORLibDestroyDecodeOptions);
  auto* decoder = reinterpret_cast<Decoder*>(&host);
  const QUORError code = create(stream.get(), options.get(), &decoder);
  QUORLibDestroyDecoder(decoder);
  return {code, decoder != nullptr};
}

TEST(Library, TellsItsVersionAndDate) {
  EXPECT_THAT(QUORLibVersion(), testing::MatchesRegex(R"([0-9]+(\.[0-9]+){3})"));
  EXPECT_THAT(QUORLibBuildDate(),
              testing::MatchesRegex("[0-9]{4}(/[0-9]{2}){2}-[0-9]{2}(:[0-9]{2}){2}"));
}

TEST(Library, KeepsTheFirstAllocatorWhole) {
  // The first instance had no calloc; this one brings the runtime's.
  const auto second = InstanceOf({}, 0);
  const AllocationWatch watch;
  const auto zeroed = Impl::Buffer<uint32_t>::Zeroed(100);
  EXPECT_EQ(watch.Calls(), 1u);
  EXPECT_THAT(std::span(zeroed), testing::Each(0u));
  EXPECT_EQ(Impl::CatchError([] { Impl::CallocateOrThrow(size_t{1} << 62, 4); }),
            eQUORErrorInsufficientMemory);
}

TEST(Library, ReportsFailedCreationsAsFailed) {
  QUORLibInitCallBacks withoutFree;
  withoutFree.free = nullptr;
  LibraryInstance* instance = Library();
  EXPECT_EQ(QUORCreateLibInstance(&withoutFree, nullptr, 0, &instance, 0),
            eQUORErrorInvalidArgument);
  EXPECT_EQ(instance, nullptr);
  EXPECT_EQ(CodeOf([] { InstanceOf({eQUORFormatPNG, eQUORFormatJP2K}, 2); }), eQUORErrorFailed);

  MemoryStream host;
  const std::function<void()> creations[] = {
      [] { InstanceOf({}, 0); },
      [] { Make(QUORLibCreateDecodeOptions, QUORLibDestroyDecodeOptions); },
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
    const AllocationWatch failing(0);
    EXPECT_EQ(CodeOf(create), eQUORErrorFailed);
    EXPECT_EQ(CodeOf(create), eQUORErrorNone);
  }
}

TEST(Library, RecognisesOnlyTheFormatsOnItsList) {
  const ByteVector cutJpeg = {0xFF, 0xD8, 0xFF};
  const auto sniff = [&](const std::vector<QUORFormatType>& formats, uint32_t count) {
    return TryDecoder(cutJpeg,
                      std::bind_front(QUORLibCreateDecoder, InstanceOf(formats, count).get()));
  };
  EXPECT_EQ(sniff({eQUORFormatCUR, eQUORFormatPDF}, 2), std::pair(eQUORErrorNone, false));
  EXPECT_EQ(sniff({eQUORFormatJPEG}, 0x80000001), std::pair(eQUORErrorNone, false));
}

TEST(Library, MakesNoDecoderForAFormatThatItDoesNotRead) {
  const auto create = [](QUORFormatType format) {
    return TryDecoder({}, [&](InputStream* stream, DecodeOptions* options, Decoder** decoder) {
      return QUORLibCreateDecoderForFormatType(Library(), stream, options, format, decoder);
    });
  };
  EXPECT_EQ(create(eQUORFormatRAW), std::pair(eQUORErrorNone, false));
  EXPECT_EQ(create(eQUORFormatPDF), std::pair(eQUORErrorNone, false));
}

TEST(Library, StaysMappedForItsThreadsAfterItIsClosed) {
  void* library = dlopen(QUOR_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  const auto version =
      reinterpret_cast<decltype(&QUORLibVersion)>(dlsym(library, "QUORLibVersion"));
  dlclose(library);
  ASSERT_NE(dlopen(QUOR_LIBRARY_FILE, RTLD_NOW | RTLD_NOLOAD), nullptr);
  EXPECT_STREQ(version(), QUORLibVersion());
}

}  // namespace
}  // namespace QUOR::Test
