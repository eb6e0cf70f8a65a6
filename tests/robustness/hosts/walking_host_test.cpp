// Hosts that walk a file's images and bands in their own order, skipping some. The walk is the same
// as with fills between, and it ends.

#include "robustness/catalogue.h"
#include "support/decoding.h"

namespace QUOR::Test {
namespace {

// Far more images, or bands, than any sample has.
constexpr uint32_t kManyImages = 300;

using WalkingHost = testing::TestWithParam<Sample>;
QUOR_TEST_EACH(WalkingHost, Samples());

bool NeedsOptions(ByteSpan file) {
  return CodeOf([&] { Decoding{file}; }) != eQUORErrorNone;
}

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
  if (NeedsOptions(GetParam().file)) GTEST_SKIP() << "needs options";
  const std::vector<QUORDimension> filled = WalkImages(GetParam().file, true);
  EXPECT_LT(filled.size(), kManyImages);
  EXPECT_EQ(WalkImages(GetParam().file, false), filled);
}

// Which bands of a walk the host fills.
enum class Fills { kEvery, kNone, kOdd };

struct Band {
  uint32_t image;
  QUORDimension size;
  QUORPoint origin;
  uint32_t more;      // What the move past it answered.
  ByteVector pixels;  // Of the first part, if it was filled.
  bool operator==(const Band&) const = default;
};

struct Walk {
  std::vector<Band> bands;
  bool isBudgetTaken = false;
  // What a fill after each image's last band answered, where the host was told of 0 bytes.
  std::vector<QUORError> emptyFills;
};

// Every band of every image. `budget` is in rows of the first image's first part, if any.
Walk WalkBands(ByteSpan file, std::optional<uint32_t> budget, Fills fills) {
  const Decoding decoding(file);
  Walk walk;
  if (budget) {
    const uint64_t rowBytes = decoding.Allocate().rowBytes;
    walk.isBudgetTaken =
        QUORDecoderSetMaxTileBufferSizeBigFilesSupported(decoding, *budget * rowBytes) == 0;
  }
  uint32_t image = 0;
  do {
    for (uint32_t more = 1, count = 0; more != 0 && walk.bands.size() < kManyImages; ++count) {
      Band& band = walk.bands.emplace_back(Band{.image = image});
      Check(QUORDecoderGetTileInfo(decoding, &band.size, &band.origin));
      const bool fillsThis = fills == Fills::kEvery || (fills == Fills::kOdd && count % 2 == 1);
      if (fillsThis && decoding.Allocate().bytes.size() != 0) band.pixels = decoding.Fill().bytes;
      more = band.more = decoding.Ask(QUORDecoderDecodeNextTile);
    }
    if (decoding.Allocate().bytes.empty()) {
      walk.emptyFills.push_back(CodeOf([&] { decoding.Fill(); }));
    }
  } while (walk.bands.size() < kManyImages && ++image < kManyImages && decoding.NextImage());
  return walk;
}

TEST_P(WalkingHost, MovesBandByBandWhetherOrNotItFillsThemAndComesToTheEnd) {
  const ByteSpan file = GetParam().file;
  if (NeedsOptions(file)) GTEST_SKIP() << "needs options";
  for (const std::optional<uint32_t> budget :
       {std::optional<uint32_t>(), std::optional(1u), std::optional(3u)}) {
    SCOPED_TRACE(budget ? std::to_string(*budget) + " rows" : "no budget");
    const Walk every = WalkBands(file, budget, Fills::kEvery);
    ASSERT_LT(every.bands.size(), kManyImages);
    for (const QUORError code : every.emptyFills) EXPECT_NE(code, eQUORErrorNone);

    for (const Fills fills : {Fills::kNone, Fills::kOdd}) {
      const Walk some = WalkBands(file, budget, fills);
      EXPECT_EQ(some.isBudgetTaken, every.isBudgetTaken);
      ASSERT_EQ(some.bands.size(), every.bands.size());
      for (size_t i = 0; i < every.bands.size(); ++i) {
        Band expected = every.bands[i];
        if (some.bands[i].pixels.empty()) expected.pixels.clear();
        EXPECT_EQ(some.bands[i], expected) << "band " << i;
      }
      EXPECT_EQ(some.emptyFills, every.emptyFills);
    }
  }
}

}  // namespace
}  // namespace QUOR::Test
