/*
 * Flattens one pixel in place and then restores it in the same buffer, so the second expectation
 * builds on the first. Restoring may lose a step: 0x8000 at alpha 0x8000 comes back as 0x7FFF.
 */
#include "imaging/alpha.h"

#include <gtest/gtest.h>

#include <vector>

namespace QUOR::Impl {
namespace {

TEST(Alpha, FlattensOnWhiteAndBack) {
  using Pixel = std::vector<uint8_t>;
  // At zero alpha the colour is gone: the 8-bit case comes back as zeros, the 16-bit one stays
  // white.
  const struct {
    PixelLayout layout;
    Pixel straight, flattened, restored;
  } cases[] = {
      {PixelLayout::Packed({1, 1}, 4), {255, 0, 0, 128}, {255, 127, 127, 128}, {255, 0, 0, 128}},
      {PixelLayout::Packed({1, 1}, 4, 8, {1, 2, 3, 0}),
       {0, 9, 9, 9},
       {0, 255, 255, 255},
       {0, 0, 0, 0}},
      {PixelLayout::Packed({1, 1}, 2, 16),
       {0x80, 0, 0x80, 0},
       {0xBF, 0xFF, 0x80, 0},
       {0x7F, 0xFF, 0x80, 0}},
      {PixelLayout::Packed({1, 1}, 2, 16), {1, 2, 0, 0}, {255, 255, 0, 0}, {255, 255, 0, 0}}};
  for (const auto& c : cases) {
    Pixel pixel = c.straight;
    FlattenAlphaOnWhite(c.layout, pixel.data());
    EXPECT_EQ(pixel, c.flattened);
    UnflattenAlphaFromWhite(c.layout, pixel.data());
    EXPECT_EQ(pixel, c.restored);
  }
}

}  // namespace
}  // namespace QUOR::Impl
