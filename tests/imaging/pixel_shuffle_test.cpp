/*
 * Runs shuffles between several pixel sizes over noise and checks each target byte against
 * `places`, which names a byte of the same source pixel or asks for the constant.
 */
#include "imaging/pixel_shuffle.h"

#include <gtest/gtest.h>

#include "support/image.h"

namespace QUOR::Test {
namespace {

using Impl::PixelShuffle;

// Short runs are done a byte at a time and longer ones in vectors, so every count is tried.
TEST(PixelShuffle, PicksTheNamedBytesAtEveryLength) {
  constexpr uint32_t kConstant = PixelShuffle::kConstant;
  const PixelShuffle shuffles[] = {
      {3, 3, {0, 1, 2}},    {3, 3, {2, 1, 0}}, {3, 4, {kConstant, 2, 1, 0}, 77},
      {4, 3, {0, 1, 2}},    {1, 3, {0, 0, 0}}, {2, 4, {1, 1, 1, 0}},
      {4, 4, {3, 0, 1, 2}}, {5, 1, {4}},       {20, 2, {19, kConstant}, 5}};
  for (const PixelShuffle& shuffle : shuffles) {
    for (uint32_t count = 1; count < 80; ++count) {
      const ByteVector source = NoiseImage({count * shuffle.sourceBytes, 1}, 1).bytes;
      ByteVector target(count * shuffle.targetBytes);
      shuffle.Apply(source.data(), target.data(), count);
      for (size_t i = 0; i < target.size(); ++i) {
        // With {kConstant, 2, 1, 0} from 3 to 4 bytes, target byte 5 is byte 1 of pixel 1. That
        // pixel starts at source byte 3 and the place is 2, so source[5] is expected.
        const uint32_t place = shuffle.places[i % shuffle.targetBytes];
        const size_t pixel = i / shuffle.targetBytes * shuffle.sourceBytes;
        ASSERT_EQ(target[i], place == kConstant ? shuffle.constant : source[pixel + place]);
      }
    }
  }
}

}  // namespace
}  // namespace QUOR::Test
