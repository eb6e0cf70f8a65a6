#include "imaging/pixel_shuffle.h"

#include <cstring>

#include "platform/processor.h"

namespace QUOR::Impl {
namespace {

bool IsPlainCopy(const PixelShuffle& shuffle) {
  for (uint32_t i = 0; i < shuffle.targetBytes; ++i) {
    if (shuffle.places[i] != i) return false;
  }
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

}  // namespace

void PixelShuffle::Apply(const uint8_t* source, uint8_t* target, size_t count) const {
  if (IsPlainCopy(*this)) {
    std::memcpy(target, source, count * targetBytes);
    return;
  }
  constexpr decltype(&ShufflePixels<1>) kKernels[] = {ShufflePixels<1>, ShufflePixels<2>,
                                                      ShufflePixels<3>, ShufflePixels<4>};
  const size_t done = UseAvx2() ? ShufflePixelsAvx2(*this, source, target, count) : 0;
  kKernels[targetBytes - 1](*this, source + done * sourceBytes, target + done * targetBytes,
                            count - done);
}

}  // namespace QUOR::Impl
