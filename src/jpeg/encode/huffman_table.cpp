/*
 * Makes Huffman tables from symbol counts or from the caller's records, and expands them into one
 * code book indexed by token. For counted symbols, a tree gives each symbol a code size, the sizes
 * are tallied and limited to kMaxCodeLength, and the symbols are sorted to match. Client tables
 * skip those steps but must pass checks on their code space and DC symbols. MakeCodeBook takes
 * either kind, and its entries already leave room for the bits that follow a code.
 */
#include "jpeg/encode/huffman_table.h"

#include <algorithm>
#include <functional>

#include "jpeg/exception.h"

namespace GXJPEG::Impl::inline Encoding {
namespace {

// T.81 K.2 adds a symbol that never occurs, which takes the code of all ones.
constexpr uint32_t kReservedSymbol = kSymbolCount;
constexpr uint32_t kLeafCount = kSymbolCount + 1;

using CodeSizes = std::array<uint16_t, kLeafCount>;
// No tree is deeper than it has leaves.
using LengthCounts = std::array<int, kLeafCount>;

// T.81 Figure K.1. Of two equal counts the larger symbol is merged first.
CodeSizes ComputeCodeSizes(std::span<const uint64_t> counts) {
  struct Tree {
    uint64_t count;
    uint16_t name;  // One of its symbols.
  };
  // The standard heap keeps its greatest element on top, so larger counts must compare as lesser
  // for the rarest tree to come out first.
  const auto later = [](const Tree& a, const Tree& b) {
    return a.count != b.count ? a.count > b.count : a.name < b.name;
  };
  // The reserved symbol is there from the start, so the heap is never empty. If nothing was
  // counted, the merging loop does not run and all sizes stay 0.
  Tree heap[kLeafCount] = {{1, kReservedSymbol}};
  Tree* end = heap + 1;
  for (uint16_t symbol = 0; symbol < kSymbolCount; ++symbol) {
    if (counts[symbol] != 0) *end++ = {counts[symbol], symbol};
  }
  std::make_heap(heap, end, later);

  CodeSizes sizes = {};
  // Links the symbols of each tree into a list that ends at -1. A tree's name must be the head of
  // its list, or deepen would miss some symbols.
  std::array<int, kLeafCount> nextInTree;
  nextInTree.fill(-1);
  // Moves a whole tree one level down, and answers with its last symbol so that another list can
  // be hung there.
  const auto deepen = [&](int symbol) {
    for (; nextInTree[symbol] >= 0; symbol = nextInTree[symbol]) ++sizes[symbol];
    ++sizes[symbol];
    return symbol;
  };
  // With counts of 5 for A and 2 for B, the reserved symbol (1) first joins B to make 3, and that
  // tree then joins A. The sizes are 1 for A and 2 for B and the reserved symbol.
  while (end - heap > 1) {
    std::pop_heap(heap, end--, later);
    const Tree least = *end;
    std::pop_heap(heap, end, later);
    const Tree second = end[-1];
    deepen(second.name);
    nextInTree[deepen(least.name)] = second.name;
    // The merged tree takes the slot of the second one, so each round leaves one tree fewer.
    end[-1] = {least.count + second.count, least.name};
    std::push_heap(heap, end, later);
  }
  return sizes;
}

// T.81 Figure K.3: folds the codes that are too long, then gives up the reserved one.
void AdjustCodeLengths(LengthCounts& lengths) {
  for (uint32_t i = kLeafCount - 1; i > kMaxCodeLength; --i) {
    // The codes of the greatest length come in pairs, so taking two at a time cannot go below
    // zero.
    while (lengths[i] > 0) {
      uint32_t j = i - 2;
      while (lengths[j] == 0) --j;
      // One of the pair moves up to their shared prefix. The other joins a shorter code, which is
      // split in two. A pair of length 17 and a code of length 15 thus become three codes of
      // length 16, filling the same code space.
      lengths[i] -= 2;
      lengths[i - 1] += 1;
      lengths[j + 1] += 2;
      lengths[j] -= 1;
    }
  }
  // This reaches 0 when no symbol was counted. The decrement then touches only lengths[0], which
  // is not copied to the table.
  uint32_t longest = kMaxCodeLength;
  while (longest > 0 && lengths[longest] == 0) --longest;
  --lengths[longest];
}

// T.81 Figure K.2.
void CountCodeLengths(const CodeSizes& sizes, HuffmanTable& table) {
  LengthCounts lengths = {};
  for (const uint16_t size : sizes) ++lengths[size];
  AdjustCodeLengths(lengths);
  // Entry 0 counts the symbols without a code and is left out.
  std::copy_n(lengths.begin() + 1, kMaxCodeLength, table.codeCounts.begin());
}

// T.81 Figure K.4.
void SortSymbols(const CodeSizes& sizes, HuffmanTable& table) {
  auto end = table.symbols.begin();
  for (uint32_t symbol = 0; symbol < kSymbolCount; ++symbol) {
    if (sizes[symbol] != 0) *end++ = static_cast<uint8_t>(symbol);
  }
  // These are the sizes from before the folding, but only their order matters here: the final
  // lengths come from codeCounts. Symbols of equal size go in ascending order.
  std::sort(table.symbols.begin(), end,
            [&](uint8_t a, uint8_t b) { return std::pair(sizes[a], a) < std::pair(sizes[b], b); });
}

HuffmanTable BuildOptimalTable(std::span<const uint64_t> counts) {
  const CodeSizes sizes = ComputeCodeSizes(counts);
  HuffmanTable table;
  CountCodeLengths(sizes, table);
  SortSymbols(sizes, table);
  return table;
}

HuffmanTable TakeClientTable(const GXJPEGHuffmanInfo& info, uint32_t number) {
  HuffmanTable table;
  if (number >= info.slotCount) return table;
  const uint32_t slot = info.firstSlotWithTable[number];
  // The slot comes from the caller's record, so it is checked before it indexes the arrays.
  Require(slot < std::size(info.symbols), eGXJPEGErrorInvalidArgument);
  std::ranges::copy(info.codeCounts[slot], table.codeCounts.begin());
  std::ranges::copy(info.symbols[slot], table.symbols.begin());

  // The code of all ones must stay free at every length (T.81 C), so some code is always left.
  uint32_t symbolCount = 0;
  int freeCodes = 1;
  for (const uint8_t count : table.codeCounts) {
    symbolCount += count;
    // Each further bit doubles the free codes. Once the number is zero or less it cannot recover,
    // so one test after the loop covers every length. Two codes of length 1 leave 2 - 2 = 0 and
    // are refused.
    freeCodes = 2 * freeCodes - count;
  }
  Require(freeCodes > 0 && symbolCount < kSymbolCount, eGXJPEGErrorInvalidArgument);
  return table;
}

void AssignCodes(const HuffmanTable& table, uint32_t alphabet, CodeBook& book) {
  const bool isDc = alphabet < kFirstAcAlphabet;
  table.ForEachCode([&](uint8_t symbol, uint32_t code, uint32_t length) {
    const uint32_t size = isDc ? symbol : symbol % kRunUnit;
    if (size > (isDc ? kMaxDcSize : kMaxAcSize)) return;
    // The code is shifted to leave zeros where PutTokens will OR in the value bits. The code 1010
    // with size 3 is stored as 1010000, length 7.
    book[CodeIndex(MakeToken(alphabet, symbol))] = {code << size, length + size};
  });
}

}  // namespace

bool IsSequentialSymbol(uint32_t alphabet, uint32_t symbol) {
  if (alphabet < kFirstAcAlphabet) return symbol <= kMaxDcSize;
  const uint32_t size = symbol % kRunUnit;
  // A size of zero is valid only for the end of a block and for a run of sixteen zeros.
  return size == 0 ? symbol == kEndOfBlock || symbol == kSixteenZeros : size <= kMaxAcSize;
}

void SymbolCounts::Add(const SymbolCounts& other) {
  std::ranges::transform(counts_, other.counts_, counts_.begin(), std::plus());
}

void SymbolCounts::AddEverySymbol() {
  for (uint32_t i = 0; i < kPlainBitsAlphabet * kSymbolCount; ++i) {
    counts_[i] += IsSequentialSymbol(i / kSymbolCount, i % kSymbolCount);
  }
}

HuffmanTables BuildOptimalTables(TablesInUse inUse, const SymbolCounts& counts) {
  HuffmanTables tables;
  for (uint32_t alphabet = 0; alphabet < tables.size(); ++alphabet) {
    if (inUse[alphabet]) tables[alphabet] = BuildOptimalTable(counts.Of(alphabet));
  }
  return tables;
}

HuffmanTables TakeClientTables(TablesInUse inUse, const GXJPEGEncodeParameters& parameters) {
  // A DC symbol is the size of a difference, which decoders take only up to 15.
  constexpr uint8_t kLargestDcSymbol = 15;
  const auto isSize = [](uint8_t symbol) { return symbol <= kLargestDcSymbol; };
  HuffmanTables tables;
  for (uint32_t alphabet = 0; alphabet < tables.size(); ++alphabet) {
    if (!inUse[alphabet]) continue;
    const bool isDc = alphabet < kFirstAcAlphabet;
    const HuffmanTable& table = tables[alphabet] =
        TakeClientTable(isDc ? parameters.dc : parameters.ac, alphabet % kTablesPerClass);
    Require(!isDc || std::ranges::all_of(table.Symbols(), isSize), eGXJPEGErrorInvalidArgument);
  }
  return tables;
}

CodeBook MakeCodeBook(const HuffmanTables& tables) {
  CodeBook book = {};
  for (uint32_t alphabet = 0; alphabet < tables.size(); ++alphabet) {
    AssignCodes(tables[alphabet], alphabet, book);
  }
  // Plain bits have no code in front, only a length, so they can pass through PutTokens like any
  // other token.
  for (uint32_t count = 0; count <= kMaxPlainBits; ++count) {
    book[CodeIndex(MakeToken(kPlainBitsAlphabet, count))] = {0, count};
  }
  return book;
}

}  // namespace GXJPEG::Impl::inline Encoding
