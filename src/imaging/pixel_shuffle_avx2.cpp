#include "base/lanes.h"
#include "imaging/pixel_shuffle.h"

namespace QUOR::Impl {

// Bytes cannot be shuffled across the halves of a wide vector, and memory is the limit anyway, so
// all that this takes from the newer processors is the 128-bit shuffle.
size_t ShufflePixelsAvx2(const PixelShuffle& shuffle, const uint8_t* source, uint8_t* target,
                         size_t count) {
  constexpr size_t kBytes = Sse2::kBytes;
  const size_t from = shuffle.sourceBytes;
  const size_t to = shuffle.targetBytes;
  if (from > kBytes) return 0;
  const size_t step = kBytes / (from > to ? from : to);
  const size_t narrower = from < to ? from : to;

  constexpr uint8_t kPickZero = 0x80;
  uint8_t places[kBytes] = {};
  uint8_t constants[kBytes] = {};
  for (size_t i = 0; i < step * to; ++i) {
    const uint32_t place = shuffle.places[i % to];
    const bool isConstant = place == PixelShuffle::kConstant;
    places[i] = isConstant ? kPickZero : static_cast<uint8_t>(i / to * from + place);
    constants[i] = isConstant ? shuffle.constant : 0;
  }
  const Sse2::V pick = Sse2::Load(places);
  const Sse2::V add = Sse2::Load(constants);

  // What a store writes beyond its whole pixels is overwritten by the next.
  size_t x = 0;
  for (; (count - x) * narrower >= kBytes; x += step) {
    const Sse2::V picked = _mm_shuffle_epi8(Sse2::Load(source + x * from), pick);
    Sse2::Store(target + x * to, Sse2::Or(picked, add));
  }
  return x;
}

}  // namespace QUOR::Impl
