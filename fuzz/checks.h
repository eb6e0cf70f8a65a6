#pragma once

// What the targets demand of the library, besides the silence of the sanitizers.

#include <functional>

#include "choices.h"

namespace QUOR::Fuzz {

// What a pixel enlarged with its details preserved costs, in decoded pixels. Five steps of one and
// a half on both axes make its planes up to 58 times larger, and each of their pixels is made from
// patches, about eight times the work of decoding one.
constexpr uint64_t kDetailPixelCost = 58 * 8;

// What resampling costs for each source pixel, in decoded pixels. Details are preserved only for a
// target larger on both sides; any other is served by the automatic bicubic, whose cost follows
// the source. A resize that cost more would show as a slow run.
inline uint64_t ResamplePixelCost(uint32_t method, QUORDimension source, QUORDimension target) {
  const bool enlarges = target.width > source.width && target.height > source.height;
  return method == eQUORResamplingPreserveDetails && enlarges ? kDetailPixelCost : 1;
}

// What a thumbnailer asks of every file it is given, whatever size the file claims below the
// default maximum dimensions. The cost of that follows the file's data and the target, not the
// claim: the decoder holds at most kMostThumbnailBytes of the host's allocator beside the target,
// and a slow run is a fault.
constexpr QUORDimension kThumbnail = {48, 32};
constexpr size_t kMostThumbnailBytes = size_t{64} << 20;

// Beside a decoder's own cost, a codec library that makes the whole picture before any row can be
// had (AV1 below AVIF and HEIF) costs in proportion to the claim. Such files are thumbnailed only
// where the claim is small enough for the fuzzer's pace.
constexpr uint64_t kMostCodecPicturePixels = 4'000'000;
inline bool CodecMakesWholePicture(QUORFormatCode format) {
  return format == eQUORFormatAVIF || format == eQUORFormatHEIF;
}

// A promise of the library does not hold.
[[noreturn]] void Fail(const char* what);

// Stands for every code and byte that a run was given.
class Digest {
 public:
  // Reads all of the range, so the address sanitizer checks it.
  void Add(const void* data, size_t size);
  void Add(ByteSpan bytes) { Add(bytes.data(), bytes.size()); }

  // Answers whether a code of the library or of the engine is success. No more than that is kept:
  // which of several failing tasks reports first is a matter of timing.
  bool Succeeded(int64_t code) {
    value_ = value_ * 31 + (code == 0);
    return code == 0;
  }

  bool operator==(const Digest&) const = default;

 private:
  uint64_t value_ = 0;
};

// Makes two runs that must agree. They differ in `background`, which is what fresh memory holds and
// what a run is to fill its own buffers with, and the second keeps to SSE2. So a byte that nobody
// wrote shows, and so do two kernels that disagree.
void RunTwice(const std::function<Digest(uint8_t background)>& run);

}  // namespace QUOR::Fuzz
