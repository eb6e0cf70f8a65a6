/*
 * Checks the encoder's Huffman and quantiser tables without encoding an image. ExpectComplete is
 * applied both to the built-in Huffman tables and to ones built from counts chosen to force very
 * long codes. LevelTables prepares the quantisers for a quality level and image width, so that
 * neighbouring levels and sizes can be compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "jpeg/encode/huffman_table.h"
#include "jpeg/encode/quantization.h"

namespace GXJPEG::Impl {
namespace {

// Every symbol has a code, and the code of all ones stays free.
void ExpectComplete(const HuffmanTables& tables, uint32_t alphabet) {
  const CodeBook codes = MakeCodeBook(tables);
  size_t symbolCount = 0;
  for (uint32_t symbol = 0; symbol < kSymbolCount; ++symbol) {
    if (!IsSequentialSymbol(alphabet, symbol)) continue;
    EXPECT_NE(codes[CodeIndex(MakeToken(alphabet, symbol))].length, 0) << symbol;
    ++symbolCount;
  }
  // Together with the loop above, this rules out symbols that do not belong to the alphabet.
  EXPECT_EQ(tables[alphabet].Symbols().size(), symbolCount);
  int used = 0;
  // Adds up the code space in units of the longest code. Lengths 0, 3 give 3 of 4 possible two-bit
  // codes, so one stays free. A sum equal to the limit would mean that all ones is taken.
  for (const uint8_t count : tables[alphabet].codeCounts) used = 2 * used + count;
  EXPECT_LT(used, 1 << kMaxCodeLength);
}

TEST(JpegHuffmanTables, BuiltInOnesCodeEverySymbol) {
  for (uint32_t level = 0; level <= eGXJPEGQualityFinest; ++level) {
    const HuffmanTables tables =
        SelectBuiltInTables(TablesInUse().set(), GXJPEGQualityLevel{level});
    for (uint32_t alphabet = 0; alphabet < tables.size(); ++alphabet) {
      SCOPED_TRACE(testing::Message() << "level " << level << ", alphabet " << alphabet);
      ExpectComplete(tables, alphabet);
    }
  }
}

// Counts that double make a tree with a level for each symbol.
TEST(JpegHuffmanTables, TheDeepestTreeIsFoldedToSixteenBits) {
  SymbolCounts counts;
  for (uint32_t i = 0; i < 50; ++i) {
    // Doubles all earlier counts before the next symbol gets its 1, so the first ends at 2^49 and
    // each count exceeds the sum of all smaller ones.
    counts.Add(counts);
    const Token token = MakeToken(kFirstAcAlphabet, i / 10 * kRunUnit + i % 10 + 1);
    counts.Add({&token, 1});
  }
  // ExpectComplete wants a code for the symbols that were never counted as well.
  counts.AddEverySymbol();
  ExpectComplete(BuildOptimalTables(1 << kFirstAcAlphabet, counts), kFirstAcAlphabet);
}

Quantization LevelTables(uint32_t level, uint16_t width = 1299) {
  const Settings settings({.qualityLevel = GXJPEGQualityLevel{level}}, eGXJPEGInputPixels);
  return PrepareQuantization(settings, {width, 1300, 4, eGXJPEGColorCMYK});
}

TEST(JpegQuantTables, LevelsFollowTheirTrends) {
  for (uint32_t level = 0; level <= eGXJPEGQualityFinest; ++level) {
    SCOPED_TRACE(level);
    EXPECT_EQ(LevelTables(level).components[3].vertical, level <= 6 ? 2 : 1);
    for (const int t : {0, 1}) {
      const auto total = [&](const Quantization& tables) {
        const QuantTable& table = tables.tables[t];
        EXPECT_TRUE(std::ranges::equal(table.quantizers, table.thresholds, std::less_equal()));
        EXPECT_LE(std::ranges::max(table.thresholds), 93);
        return std::accumulate(table.quantizers.begin(), table.quantizers.end(), 0);
      };
      const int small = total(LevelTables(level));
      // Widths of 1299 and 1300 lie on either side of a size limit. From level 3 on the larger
      // image gets coarser tables, below that it does not.
      EXPECT_EQ(total(LevelTables(level, 1300)) > small, level >= 3);
      if (level == 0) continue;
      // Totals fall from level to level except at 7, which is also where the fourth component's
      // vertical factor drops from 2 to 1.
      EXPECT_EQ(small < total(LevelTables(level - 1)), level != 7);
    }
  }
  for (const QuantTable& table : LevelTables(eGXJPEGQualityFinest, 1300).tables) {
    EXPECT_LE(std::ranges::max(table.thresholds), 3);
  }
}

TEST(JpegQuantTables, ScalingSparesDcAndPullsTheRest) {
  const auto scaled = [](float scale) {
    const Settings settings({.qualityLevel = eGXJPEGQualityScaled, .scaled = {scale, 0.75f, 0, 90}},
                            eGXJPEGInputPixels);
    return PrepareQuantization(settings, {8, 8, 1, eGXJPEGColorGrey}).tables[0];
  };
  // Going from scale 1 to 3 only doubles the DC quantiser, while its neighbour follows the scale
  // in full.
  EXPECT_EQ(scaled(3).quantizers[0], 2 * scaled(1).quantizers[0]);
  EXPECT_EQ(scaled(3).quantizers[1], 3 * scaled(1).quantizers[1]);
  EXPECT_EQ(scaled(3).thresholds[63], 90);
  // 0.75 of the threshold 90 is 67.5, rounded up.
  EXPECT_EQ(scaled(3).quantizers[63], 68);
  EXPECT_EQ(std::ranges::max(scaled(0).quantizers), 1);
}

}  // namespace
}  // namespace GXJPEG::Impl
