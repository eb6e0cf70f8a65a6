/*
 * Times JPEG decoding against libjpeg for several kinds of file and for reduced output. Decoders
 * writes one file, untimed, and gives the same bytes to both contestants. The cases vary the
 * image, the way the file is written and the options of our decoder.
 */
#include <memory>

#include "comparison.h"
#include "support/decoding.h"
#include "support/files.h"
#include "support/jpeg_files.h"

namespace QUOR::Bench {
namespace {

using namespace Test;

// Both sides write into memory that exists already.
Contestants Decoders(const Image& image, Libjpeg::WriteOptions options,
                     const Configure& configure = {}, uint32_t eighths = 8) {
  // Replaces whatever sampling the caller set, so every case here reads 4:2:0.
  options.sampling = kSampling420;
  const auto file = std::make_shared<ByteVector>(MakeJpeg(image, options));
  // Sized for the full picture, so reduced output fits as well: half size needs 12,288,000 of the
  // 49,152,000 bytes.
  const auto pixels = std::make_shared<ByteVector>(image.bytes.size());
  const auto ours = [=] {
    void* buffer = pixels->data();
    // Each run makes a new decoder, so reading the headers is part of our time.
    Check(QUORDecoderFillPixelPartBuffers(Decoding(*file, configure), &buffer, 1, eQUORWholeImage));
  };
  return {.ours = ours,
          .peer = [=] { Libjpeg::ReadInto(*file, pixels->data(), {.eighths = eighths}); },
          .remark = [=] { return std::to_string(PeakMemoryOf(ours) >> 10) + " KB held"; }};
}

// A case that leaves out the last argument has no goal on one core.
Case Against(const std::string& name, double limit, double limitOnOneCore = 0) {
  return {"jpeg/decode/" + name, Libjpeg::Name(), limit, limitOnOneCore};
}

// Restart markers reset the entropy coder, so the stretches between them can be decoded
// independently of each other.
const Comparison kRestarts(Against("restarts", 0.30),
                           [] { return Decoders(LargePhotograph(), {.restartRows = 1}); });

const Comparison kPlain(Against("plain", 0.85, 1.3),
                        [] { return Decoders(LargePhotograph(), {}); });

const Comparison kProgressive(Against("progressive", 0.90),
                              [] { return Decoders(LargePhotograph(), {.progressive = true}); });

// With 65,536 pixels, 1/250 of the large photograph, the fixed cost of a decode weighs far more.
const Comparison kSmall(Against("256x256", 1.5), [] {
  return Decoders(Photograph().Cropped({1100, 700}, {256, 256}), {});
});

const Comparison kHalf(Against("half", 0), [] {
  const auto halve = [](DecodeOptions* options) {
    QUORDecodeOptionsSetDirectDecode(options, eQUORDirectDecodeHalf);
  };
  // The peer's scale has to match ours: 4 eighths of 5120 x 3200 is 2560 x 1600.
  return Decoders(LargePhotograph(), {}, halve, 4);
});

// For its memory, which should stay below 24 MB. The peer's eighth is a far simpler thing.
const Comparison kToAnEighth({.name = "jpeg/decode/resampled_to_eighth"}, [] {
  const QUORDimension size = LargePhotograph().size;
  Contestants contestants = Decoders(LargePhotograph(), {}, [=](DecodeOptions* options) {
    QUORDecodeOptionsSetImageResampling(options, eQUORResamplingBicubic,
                                        {size.width / 8, size.height / 8});
  });
  // Without a peer, Run skips its timing and the ratio stays blank; the remark about memory
  // remains.
  contestants.peer = nullptr;
  return contestants;
});

}  // namespace
}  // namespace QUOR::Bench
