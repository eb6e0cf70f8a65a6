/*
 * Times PNG decoding and parallel encoding against libpng on the large photograph. The encoding
 * case also reports our file size relative to the peer's, since a fast time could be bought with a
 * larger file.
 */
#include <png.h>

#include <memory>

#include "comparison.h"
#include "support/decoding.h"
#include "support/encoding.h"
#include "support/libpng_judge.h"

namespace QUOR::Bench {
namespace {

using Test::ByteVector;

constexpr char kPeer[] = "libpng " PNG_LIBPNG_VER_STRING;

// Options and encoder are made anew in each run, so their cost is part of the time.
size_t EncodeInParallel() {
  const auto options = Test::Make(QUORLibCreatePngEncodeOptions, QUORLibDestroyPngEncodeOptions);
  Test::Check(QUORPngEncodeOptionsParallelPngEncode(options.get()));
  const Test::Encoding encoding(QUORLibCreateEncoderForPNG, options.get());
  encoding.Describe(LargePhotograph(), eQUORColorSpaceRGB);
  encoding.Write(LargePhotograph());
  return encoding.File().size();
}

// The file has no EXIF, so our time includes the search for it behind the image data.
const Comparison kDecode({.name = "png/decode", .peer = kPeer, .limit = 1.05}, [] {
  const auto file = std::make_shared<ByteVector>(Test::WriteWithLibpng(LargePhotograph()));
  return Contestants{.ours = [=] { Test::Decode(*file); },
                     .peer = [=] { Test::ReadWithLibpng(*file, Test::LibpngPixels::kAsStored); }};
});

const Comparison kEncode({.name = "png/encode_parallel", .peer = kPeer, .limit = 0.2}, [] {
  // Each run leaves its file size here. The remark is asked for after both sides have run, so
  // neither size is still zero when they are divided.
  const auto sizes = std::make_shared<std::pair<size_t, size_t>>();
  return Contestants{
      .ours = [=] { sizes->first = EncodeInParallel(); },
      .peer = [=] { sizes->second = Test::WriteWithLibpng(LargePhotograph()).size(); },
      .remark = [=] { return "file size " + std::to_string(1.0 * sizes->first / sizes->second); }};
});

}  // namespace
}  // namespace QUOR::Bench
