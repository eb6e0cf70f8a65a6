/*
 * Rearranges runs of pixels by one of several routes. PackPixels copies outright where nothing
 * moves, turns up to four 8-bit components into a PixelShuffle, and copies the rest sample by
 * sample. Apply lets the vector code take the leading pixels and finishes the remainder with a
 * kernel compiled for the target size.
 */
#include "imaging/pixel_shuffle.h"

#include <algorithm>
#include <cstring>

#include "imaging/pixel_layout.h"
#include "platform/processor.h"

namespace QUOR::Impl {
namespace {

bool IsPlainCopy(const PixelShuffle& shuffle) {
  for (uint32_t i = 0; i < shuffle.targetBytes; ++i) {
    if (shuffle.places[i] != i) return false;
  }
  // Matching places are not enough: taking bytes 0, 1 and 2 out of 4-byte pixels must still skip
  // every fourth byte.
  return shuffle.sourceBytes == shuffle.targetBytes;
}

// By value, so that the compiler need not fear that the stores change the places.
template <size_t kTargetBytes>
void ShufflePixels(const PixelShuffle shuffle, const uint8_t* source, uint8_t* target,
                   size_t count) {
  for (size_t x = 0; x < count; ++x, source += shuffle.sourceBytes) {
    for (size_t i = 0; i < kTargetBytes; ++i) {
      const uint32_t place = shuffle.places[i];
      *target++ = place == PixelShuffle::kConstant ? shuffle.constant : source[place];
    }
  }
}

template <size_t kSampleBytes>
void PackSamples(const PixelLayout layout, const uint8_t* source, uint8_t* target, size_t count) {
  for (size_t x = 0; x < count; ++x, source += layout.BytesPerPixel()) {
    for (uint32_t c = 0; c < layout.componentCount; ++c, target += kSampleBytes) {
      // The order counts samples, not bytes: place 2 of 16-bit samples starts at byte 4.
      std::memcpy(target, source + layout.order[c] * kSampleBytes, kSampleBytes);
    }
  }
}

}  // namespace

void PixelShuffle::Apply(const uint8_t* source, uint8_t* target, size_t count) const {
  if (IsPlainCopy(*this)) {
    std::memcpy(target, source, count * targetBytes);
    return;
  }
  constexpr decltype(&ShufflePixels<1>) kKernels[] = {ShufflePixels<1>, ShufflePixels<2>,
                                                      ShufflePixels<3>, ShufflePixels<4>};
  const size_t done = UseAvx2() ? ShufflePixelsAvx2(*this, source, target, count) : 0;
  // The index requires 1 to 4 target bytes. If 16 of 19 pixels are done, the last 3 start 16
  // pixels into both runs.
  kKernels[targetBytes - 1](*this, source + done * sourceBytes, target + done * targetBytes,
                            count - done);
}

bool HasPackedPixels(const PixelLayout& layout) {
  const auto order = layout.order.begin();
  return layout.bitsPerPixel == layout.componentCount * layout.bitDepth &&
         std::equal(order, order + layout.componentCount, kNaturalOrder.begin());
}

void PackPixels(const PixelLayout& layout, const uint8_t* source, uint8_t* target, size_t count) {
  PixelShuffle shuffle = {.sourceBytes = layout.BytesPerPixel(),
                          .targetBytes = layout.componentCount};
  if (HasPackedPixels(layout)) {
    std::memcpy(target, source, count * layout.BytesPerPixel());
  } else if (layout.bitDepth == 8 && layout.componentCount <= std::size(shuffle.places)) {
    // Only the first componentCount places are set, and no later one is read, since targetBytes is
    // the same number.
    std::copy_n(layout.order.begin(), layout.componentCount, shuffle.places);
    shuffle.Apply(source, target, count);
  } else {
    (layout.bitDepth == 8 ? PackSamples<1> : PackSamples<2>)(layout, source, target, count);
  }
}

}  // namespace QUOR::Impl
