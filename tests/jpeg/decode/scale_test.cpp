#include "jpeg/decode/scale.h"

#include <gtest/gtest.h>

namespace QUOR::Test {
namespace {

using GXJPEG::Impl::Scale;

const Scale kScales[] = {Scale::Full(), Scale::ThreeQuarters(), Scale::Half(), Scale::Quarter(),
                         Scale::Eighth()};

// The adapter spells a scale in the entry points' arguments, and the engine reads it back from
// them.
TEST(Scale, SurvivesTheEntryPointsSpellings) {
  for (const Scale scale : kScales) {
    SCOPED_TRACE(scale.BlockSide());
    EXPECT_EQ(Scale::OfEighths(scale.BlockSide()), scale);
    const auto [h, v] = scale.ModePair();
    EXPECT_EQ(GXJPEG::Impl::ModeOfPair(h, v), scale.Mode());
    EXPECT_EQ(Scale::OfMode(scale.Mode()), scale.Transform());
  }
  EXPECT_EQ(Scale::OfEighths(3), std::nullopt);
}

// What the adapter hands over in the entry points' units, the engine turns back into what was
// meant.
TEST(Scale, ConvertsStridesAndRowsBackExactly) {
  for (const Scale scale : kScales) {
    SCOPED_TRACE(scale.BlockSide());
    for (int64_t stride = -1000; stride <= 1000; ++stride) {
      ASSERT_EQ(scale.StrideFromEntry(scale.EntryStride(stride)), stride) << stride;
    }
    for (const uint32_t mcuHeight : {8U, 16U}) {
      const uint32_t batch = scale.Side(mcuHeight, mcuHeight / GXJPEG::Impl::kBlockSide);
      for (uint32_t rows = batch; rows < 50 * batch; rows += batch) {
        ASSERT_EQ(scale.FromEntryUnits(scale.ToEntryUnits(rows)), rows) << rows;
      }
    }
  }
}

}  // namespace
}  // namespace QUOR::Test
