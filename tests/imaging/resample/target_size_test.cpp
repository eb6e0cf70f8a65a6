// The two ways in which decoders reach the resamplers.

#include "core/target_size.h"

#include <gtest/gtest.h>

#include "imaging/resample/images.h"

namespace QUOR::Test {
namespace {

using Impl::AlphaFiltering;
using Impl::PixelLayout;
using Impl::TargetSize;

// Delivers `decoded` in one piece and in rows, which must agree.
Image Delivered(const Image& decoded, const TargetSize& wish, AlphaFiltering alpha) {
  const PixelLayout layout = LayoutOf(decoded);
  Image whole = Unwritten(wish.Delivered(layout));
  Image streamed = whole;
  const auto decode = [&](uint8_t* pixels) {
    ImageRows(decoded).ReadRows(pixels, layout.size.height);
  };
  wish.Deliver(layout, whole.bytes.data(), decode, alpha);
  ImageRows rows(decoded);
  wish.DeliverRows(layout, streamed.bytes.data(), {&rows}, alpha);
  EXPECT_TRUE(whole.bytes == streamed.bytes);
  return whole;
}

TEST(TargetSize, ResamplesIntoRowsWithoutPadding) {
  const Image decoded = Noise(AwkwardLayout({21, 300}));
  const TargetSize wish = {eQUORResamplingBicubicSharper, {10, 77}};
  EXPECT_EQ(Delivered(decoded, wish, AlphaFiltering::kPlain).bytes,
            Resize(decoded, LayoutOf(decoded).Resized(wish.size), wish.method).bytes);
}

TEST(TargetSize, LeavesTheImageAloneWithoutAnotherSize) {
  const Image decoded = Noise(PixelLayout::Packed({9, 8}, 4));
  for (const TargetSize& wish :
       {TargetSize{eQUORResamplingNone, {4, 4}}, TargetSize{eQUORResamplingBicubic, {0, 4}},
        TargetSize{eQUORResamplingBicubic, {9, 8}}}) {
    EXPECT_EQ(Delivered(decoded, wish, AlphaFiltering::kOnWhite).bytes, decoded.bytes);
  }
}

TEST(TargetSize, FlattensEveryBatchOfAStream) {
  const Image decoded = Noise(PixelLayout::Packed({9, 500}, 2, 16));
  const TargetSize wish = {eQUORResamplingLanczos, {5, 120}};
  EXPECT_NE(Delivered(decoded, wish, AlphaFiltering::kOnWhite).bytes,
            Delivered(decoded, wish, AlphaFiltering::kPlain).bytes);
}

}  // namespace
}  // namespace QUOR::Test
