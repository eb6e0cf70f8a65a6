#include "base/lanes.h"
#include "imaging/pixel_shuffle.h"

namespace QUOR::Impl {

// Bytes can be shuffled only within the halves of a vector, but 32-bit words across them, and four
// pixels of n bytes are n words. So each half is dealt four pixels, and the results are closed up.
size_t ShufflePixelsAvx2(const PixelShuffle& shuffle, const uint8_t* source, uint8_t* target,
                         size_t count) {
  constexpr uint32_t kPerHalf = 4;
  constexpr uint32_t kHalfBytes = Avx2::kBytes / 2;
  constexpr uint8_t kPickZero = 0x80;
  // Rows are read in runs too short for the processor's own prefetching to get ahead.
  constexpr size_t kPrefetchDistance = 1024;
  const uint32_t from = shuffle.sourceBytes;
  const uint32_t to = shuffle.targetBytes;
  if (from * kPerHalf > kHalfBytes) return 0;

  uint8_t places[kHalfBytes] = {};
  uint8_t constants[kHalfBytes] = {};
  for (uint32_t i = 0; i < kPerHalf * to; ++i) {
    const uint32_t place = shuffle.places[i % to];
    const bool isConstant = place == PixelShuffle::kConstant;
    places[i] = isConstant ? kPickZero : static_cast<uint8_t>(i / to * from + place);
    constants[i] = isConstant ? shuffle.constant : 0;
  }
  uint32_t dealtWords[2 * kPerHalf];
  uint32_t closedWords[2 * kPerHalf];
  for (uint32_t i = 0; i < 2 * kPerHalf; ++i) {
    dealtWords[i] = i < kPerHalf ? i : i - kPerHalf + from;
    closedWords[i] = i < to ? i : i - to + kPerHalf;
  }
  const Avx2::V deal = Avx2::Load(dealtWords);
  const Avx2::V pick = Avx2::LoadHalves(places, 0);
  const Avx2::V add = Avx2::LoadHalves(constants, 0);
  const Avx2::V close = Avx2::Load(closedWords);

  // What a store writes beyond its pixels is overwritten by the next.
  const size_t narrower = from < to ? from : to;
  size_t x = 0;
  for (; (count - x) * narrower >= Avx2::kBytes; x += 2 * kPerHalf) {
    const uint8_t* const pixels = source + x * from;
    __builtin_prefetch(pixels + kPrefetchDistance);
    const Avx2::V dealt = _mm256_permutevar8x32_epi32(Avx2::Load(pixels), deal);
    const Avx2::V shuffled = Avx2::Or(_mm256_shuffle_epi8(dealt, pick), add);
    Avx2::Store(target + x * to, _mm256_permutevar8x32_epi32(shuffled, close));
  }
  return x;
}

}  // namespace QUOR::Impl
