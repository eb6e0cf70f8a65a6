// Hosts that walk a file's images in their own order, skipping some. The walk is the same as with
// fills between, and it ends.

#include "robustness/catalogue.h"
#include "support/decoding.h"

namespace QUOR::Test {
namespace {

// Far more images than any sample has.
constexpr uint32_t kManyImages = 300;

using WalkingHost = testing::TestWithParam<Sample>;
QUOR_TEST_EACH(WalkingHost, Samples());

// The sizes of the images, one after another, filling each or none.
std::vector<QUORDimension> WalkImages(ByteSpan file, bool fills) {
  const Decoding decoding(file);
  std::vector<QUORDimension> sizes;
  for (bool more = true; more && sizes.size() < kManyImages;) {
    sizes.push_back(decoding.Size());
    if (fills && decoding.Allocate().bytes.size() != 0) decoding.Fill();
    more = decoding.NextImage();
  }
  return sizes;
}

TEST_P(WalkingHost, SkipsImagesAsItFillsThemAndComesToTheEnd) {
  if (CodeOf([&] { Decoding{GetParam().file}; }) != eQUORErrorNone) GTEST_SKIP() << "needs options";
  const std::vector<QUORDimension> filled = WalkImages(GetParam().file, true);
  EXPECT_LT(filled.size(), kManyImages);
  EXPECT_EQ(WalkImages(GetParam().file, false), filled);
}

}  // namespace
}  // namespace QUOR::Test
