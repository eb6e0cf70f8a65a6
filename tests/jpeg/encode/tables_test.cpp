#include <gtest/gtest.h>

#include "jpeg/encode/huffman_table.h"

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
  EXPECT_EQ(tables[alphabet].Symbols().size(), symbolCount);
  int used = 0;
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
    counts.Add(counts);
    const Token token = MakeToken(kFirstAcAlphabet, i / 10 * kRunUnit + i % 10 + 1);
    counts.Add({&token, 1});
  }
  counts.AddEverySymbol();
  ExpectComplete(BuildOptimalTables(1 << kFirstAcAlphabet, counts), kFirstAcAlphabet);
}

}  // namespace
}  // namespace GXJPEG::Impl
