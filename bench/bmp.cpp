/*
 * Measures BMP decoding and encoding against a plain memcpy of as many bytes as the picture has.
 * Both contestants of a case share one Fixture, whose constructor encodes the large photograph.
 * Decoding therefore has a file to read, and a timed encode finds the stream already filled once.
 */
#include <cstring>
#include <memory>

#include "comparison.h"
#include "support/bitmap_files.h"
#include "support/decode_wishes.h"
#include "support/decoding.h"

namespace QUOR::Bench {
namespace {

using Test::Image;

constexpr char kPeer[] = "memcpy";
// A ratio of exactly 3 still meets the goal. The cases give no limit for one core, so none is
// shown when the process is pinned to one.
constexpr double kLimit = 3;

// Both contestants write to memory that is already mapped, or page faults would hide the rest.
struct Fixture {
  Fixture() { Encode(LargePhotograph()); }

  void Encode(const Image& image) {
    // Without this the next file would start where the last one ended.
    file.position = 0;
    const Test::BmpEncoding bmp(&file);
    bmp.Describe(image);
    bmp.Write(image);
  }
  void Decode(const Test::DecodeWishes& wishes) {
    void* buffer = pixels.bytes.data();
    const Test::Decoding bmp(file.written, wishes);
    Test::Check(QUORDecoderFillPixelPartBuffers(bmp, &buffer, 1, eQUORWholeImage));
  }
  // Copies 5120 x 3200 x 3 = 49,152,000 bytes from the front of the file, header included, so the
  // result is no proper picture. It also overwrites what Encode reads, which does no harm because
  // Run finishes timing our side before the peer starts.
  void Copy() { std::memcpy(pixels.bytes.data(), file.written.data(), pixels.bytes.size()); }

  Test::MemoryStream file;
  Image pixels = LargePhotograph();
};

Contestants Decoding(const Test::DecodeWishes& wishes) {
  const auto fixture = std::make_shared<Fixture>();
  return {.ours = [=] { fixture->Decode(wishes); }, .peer = [=] { fixture->Copy(); }};
}

Contestants Encoding(const std::vector<uint32_t>& order) {
  const auto fixture = std::make_shared<Fixture>();
  // Changes just the stated order of the samples; the bytes stay where they are.
  fixture->pixels.order = order;
  return {.ours = [=] { fixture->Encode(fixture->pixels); }, .peer = [=] { fixture->Copy(); }};
}

const Comparison kDecodeBgr({"bmp/decode_bgr", kPeer, kLimit}, [] { return Decoding({}); });
const Comparison kDecodeRgb({"bmp/decode_rgb", kPeer, kLimit},
                            [] { return Decoding({.color = eQUORColorSpaceOptionRGB}); });
const Comparison kEncodeBgr({"bmp/encode_bgr", kPeer, kLimit}, [] { return Encoding({2, 1, 0}); });
const Comparison kEncodeRgb({"bmp/encode_rgb", kPeer, kLimit}, [] { return Encoding({0, 1, 2}); });

}  // namespace
}  // namespace QUOR::Bench
