/*
 * Times JPEG encoding against libjpeg and reports the size and fidelity of our files at each
 * quality setting. The cases are registered while the program starts. Prepare sets up the peer's
 * options first and derives our quantization tables from them, so both sides quantize alike.
 */
#include <cstdio>
#include <memory>

#include "comparison.h"
#include "support/files.h"
#include "support/jpeg_encoding.h"

namespace QUOR::Bench {
namespace {

using namespace Test;

struct Variant {
  const char* name;
  uint32_t method;
  uint32_t mode;
  double limit;
  // 0 means no goal, as for the default method, whose time on one core is just reported.
  double limitOnOneCore;
};

constexpr Variant kVariants[] = {
    {"band_tasks", eQUORJpegMethodBandTasks, eQUORJpegModeBaseline, 0.35, 1.6},
    {"default", eQUORJpegMethodDefault, eQUORJpegModeBaseline, 0.5, 0},
    {"optimal", eQUORJpegMethodSingleThread, eQUORJpegModeBaseline, 1, 1},
    {"progressive", eQUORJpegMethodSingleThread, eQUORJpegModeProgressive, 1, 1},
    // The script that is most like the peer's.
    {"progressive_refined", eQUORJpegMethodSingleThread, eQUORJpegModeProgressiveRefinedTwice, 1,
     1}};

// Writes over the last file, so that the time does not include fresh pages for the output.
size_t EncodedSize(const Image& image, const JpegSettings& settings) {
  // The buffer moves into the stream, and clear() empties it but keeps its capacity, so the next
  // file is written to the same memory. The first call has nothing to reuse, which the untimed
  // warm-up absorbs. As the buffer is static, calls must not overlap.
  static ByteVector lastFile;
  MemoryStream stream;
  stream.written = std::move(lastFile);
  stream.written.clear();
  lastFile = EncodeJpeg(image, settings, &stream);
  return lastFile.size();
}

// Both sides use the peer's tables of quality 85.
Contestants Prepare(const Variant& variant, int sampling) {
  const Image& image = LargePhotograph();
  const bool progressive = variant.mode != eQUORJpegModeBaseline;
  // A sampling of 1 gives 4:4:4 and 2 gives 4:2:0. The peer writes restart markers at every row in
  // the baseline mode and none in the progressive ones, and it optimizes its Huffman tables just
  // where our method is the single-threaded one.
  const Libjpeg::WriteOptions theirs = {.sampling = {{sampling, sampling}},
                                        .restartRows = !progressive,
                                        .progressive = progressive,
                                        .optimize = variant.method == eQUORJpegMethodSingleThread};
  const JpegSettings ours = {
      .method = variant.method, .mode = variant.mode, .custom = LibjpegQuantization(theirs)};
  const auto pixels = std::make_shared<Libjpeg::Pixels>(
      Libjpeg::Pixels{image.size.width, image.size.height, 3, image.bytes});

  const auto room = std::make_shared<ByteVector>(image.bytes.size());
  // Capturing by reference is sound here because the photograph is a static that outlives the
  // closure. Copying it would add 49 MB to each copy of the function.
  const auto encode = [&image, ours] { return EncodedSize(image, ours); };
  const auto encodeByPeer = [=] { return Libjpeg::WriteInto(*pixels, *room, theirs); };
  const auto remark = [=] {
    size_t size = 0;
    // Encodes once more to measure the memory, and passes the size out through the captured
    // variable.
    const size_t peak = PeakMemoryOf([&] { size = encode(); });
    char text[80];
    std::snprintf(text, sizeof text, "%.3f of its size, %.1f MB held",
                  double(size) / double(encodeByPeer()), double(peak) / 1e6);
    return std::string(text);
  };
  // Both functions return a size, which is dropped while they are timed.
  return {encode, encodeByPeer, remark};
}

// Only our time, with the file's size and fidelity as the remark.
void ReportQuality(const std::string& name, const JpegSettings& settings) {
  // The object is a temporary: its constructor does the registering, and the benchmark keeps its
  // own copies of the name and settings.
  Comparison({.name = "jpeg/quality/" + name}, [settings] {
    const auto remark = [settings] {
      const ByteVector file = EncodeJpeg(Photograph(), settings);
      char text[80];
      // libjpeg decodes the file for this figure, so an error that our own decoder shared with the
      // encoder could not hide. Kilobytes are counted in thousands of bytes.
      std::snprintf(text, sizeof text, "%zu kB, %.2f dB", file.size() / 1000,
                    Psnr(Photograph(), ReadWithLibjpeg(file)));
      return std::string(text);
    };
    return Contestants{.ours = [settings] { EncodedSize(Photograph(), settings); },
                       .remark = remark};
  });
}

[[maybe_unused]] const bool kRegistered = [] {
  for (const Variant& variant : kVariants) {
    for (const int sampling : {1, 2}) {
      // The closure keeps a reference to the variant, which stays valid because the table is
      // static. The sampling is a loop variable and has to be copied.
      Comparison(
          {.name = std::string("jpeg/encode/") + variant.name + (sampling == 1 ? "/444" : "/420"),
           .peer = Libjpeg::Name(),
           .limit = variant.limit,
           .limitOnOneCore = variant.limitOnOneCore},
          [&variant, sampling] { return Prepare(variant, sampling); });
    }
  }
  // Counts through the levels with both ends included, and registers each one with and without
  // clipping.
  for (uint32_t level = eQUORJpegQualityCoarsest; level <= eQUORJpegQualityFinest; ++level) {
    const std::string name = "level_" + std::to_string(level);
    ReportQuality(name, {.level = level});
    ReportQuality(name + "/clipped", {.level = level, .clipping = true});
  }
  for (uint32_t level = eQUORJpegQualityTunedLow; level <= eQUORJpegQualityTunedHigh; ++level) {
    ReportQuality("level_" + std::to_string(level),
                  {.level = level, .method = eQUORJpegMethodSingleThread});
  }
  // Eleven cases, vx_0 to vx_10. The 8-bit counter is promoted to int, so the name gets digits
  // rather than a character.
  for (uint8_t level = 0; level <= 10; ++level) {
    ReportQuality("vx_" + std::to_string(level), {.vx = level});
  }
  return true;
}();

}  // namespace
}  // namespace QUOR::Bench
