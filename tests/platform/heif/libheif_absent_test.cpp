// A system without libheif. This program alone keeps the library from opening it; the tests still
// call libheif directly to make their files.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string_view>

#include "platform/heif/native_image.h"
#include "support/avif_files.h"
#include "support/decoding.h"
#include "support/heif_files.h"

extern "C" void* dlopen(const char* file, int mode) noexcept {
  using Open = void* (*)(const char*, int);
  static const auto open = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "dlopen"));
  if (file != nullptr && std::string_view(file).starts_with("libheif.so")) return nullptr;
  return open(file, mode);
}

namespace QUOR::Test {
namespace {

TEST(WithoutLibheif, HEIFIsUnsupportedAndTheRestWorks) {
  EXPECT_FALSE(Impl::IsNativeHEIFAvailable());
  const ByteVector heif = MakeHEIF(SmoothImage({16, 16}, 3));
  EXPECT_EQ(CodeOf([&] { Decoding{heif}; }), eQUORErrorUnsupportedFormat);

  MemoryStream host(heif);
  const auto stream = Make(QUORLibCreateInputStream, QUORLibDestroyInputStream, &host,
                           MemoryStream::InputCallbacks());
  const auto options = Make(QUORLibCreateDecodeOptions, QUORLibDestroyDecodeOptions);
  auto* decoder = reinterpret_cast<Decoder*>(&host);  // It must be overwritten.
  EXPECT_EQ(QUORLibCreateDecoderForFormatType(Library(), stream.get(), options.get(),
                                              eQUORFormatHEIF, &decoder),
            eQUORErrorNone);
  EXPECT_EQ(decoder, nullptr);

  const ByteVector avif = MakeAVIF(SmoothImage({16, 16}, 3));
  EXPECT_EQ(Decode(avif).bytes, ReadAVIF(avif).image.bytes);
}

}  // namespace
}  // namespace QUOR::Test
