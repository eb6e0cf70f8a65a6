/*
 * Times AVIF decoding and encoding against libavif on the same pixels. Each case builds its input
 * once, untimed, and puts it behind a shared_ptr, so the copies of the contestants' closures use
 * one file or image. The decode file is written with subsampled chroma before either side reads
 * it.
 */
#include <avif/avif.h>

#include <memory>

#include "comparison.h"
#include "platform/processor.h"
#include "support/avif_files.h"
#include "support/decoding.h"
#include "support/encoding.h"
#include "support/files.h"

namespace QUOR::Bench {
namespace {

// Both limits are equal, so the goal does not depend on the core count: 120 ms against 100 ms is a
// ratio of 1.20 and counts as missed.
Case AgainstLibavif(const std::string& name) {
  return {.name = "avif/" + name,
          .peer = std::string("libavif ") + avifVersion(),
          .limit = 1.1,
          .limitOnOneCore = 1.1};
}

const Comparison kDecode(AgainstLibavif("decode"), [] {
  const auto file =
      std::make_shared<Test::ByteVector>(Test::MakeAVIF(LargePhotograph(), {.subsampled = true}));
  return Contestants{.ours = [=] { Test::Decode(*file); }, .peer = [=] { Test::ReadAVIF(*file); }};
});

// A large photograph would take minutes.
const Comparison kEncode(AgainstLibavif("encode_256x256"), [] {
  const auto image =
      std::make_shared<Test::Image>(Test::Photograph().Cropped({1000, 700}, {256, 256}));
  const auto ours = [=] {
    const auto options =
        Test::Make(QUORLibCreateAVIFEncodeOptions, QUORLibDestroyAVIFEncodeOptions);
    const Test::Encoding encoding(QUORLibCreateEncoderForAVIF, options.get());
    encoding.Describe(*image);
    encoding.Write(*image);
  };
  // The peer may use one thread for each processor that GetProcessorCount reports, while our
  // options stay as they were created.
  const Test::AVIFSettings same = {
      .speed = AVIF_SPEED_DEFAULT, .quantizer = 0, .threads = Impl::GetProcessorCount()};
  return Contestants{.ours = ours, .peer = [=] { Test::MakeAVIF(*image, same); }};
});

}  // namespace
}  // namespace QUOR::Bench
