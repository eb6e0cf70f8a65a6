/*
 * Applies codes 0, 8 and 0xFFFFFFFF to a 3 x 2 image and expects the target to keep its filler
 * 0xEE, a value no source pixel has, so that a copied pixel would show.
 */
#include "imaging/orientation.h"

#include <gtest/gtest.h>

#include <vector>

namespace QUOR::Impl {
namespace {

TEST(Orientation, WritesNothingForACodeThatNamesNoTurn) {
  const std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 6};
  const PixelView source = {PixelLayout::Packed({3, 2}, 1), pixels.data()};
  for (const uint32_t code : {0u, 8u, 0xFFFFFFFFu}) {
    std::vector<uint8_t> turned(pixels.size(), 0xEE);
    ApplyImageOrientation(source, QUOROrientation{code}, turned.data());
    EXPECT_EQ(turned, std::vector<uint8_t>(pixels.size(), 0xEE)) << code;
  }
}

}  // namespace
}  // namespace QUOR::Impl
