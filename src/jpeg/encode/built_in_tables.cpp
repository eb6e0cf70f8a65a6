// The Huffman tables of the band-task method, which codes without looking at the image first.

#include <algorithm>
#include <string_view>

#include "jpeg/encode/huffman_table.h"

namespace GXJPEG::Impl::inline Encoding {
namespace {

using namespace std::string_view_literals;

// Only the symbols with codes shorter than 16 bits are listed. All others get 16 bits.
struct Specification {
  // Entry i counts the codes of i + 1 bits. The entries must add up to the length of `symbols`,
  // which are dealt out in order: in the first DC table the symbols 1, 0 and 2 get two bits, 3
  // gets three, and so on up to 11, which gets eleven.
  uint8_t codeCounts[kMaxCodeLength - 1];
  // Symbol 0 is a legal entry, so the literals need their sv suffix: read as a C string, the list
  // would end there.
  std::string_view symbols;
};

// For the first component, and for the others.
using Group = Specification[2];

// clang-format off
constexpr Group kDcGroups[] = {
    {{{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1},    "\x1\x0\x2\x3\x4\x5\x6\x7\x8\x9\xA\xB"sv},
     {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, "\x0\x1\x2\x3\x4\x5\x6\x7\x8\x9\xA\xB"sv}},
    {{{0, 1, 5, 1, 1, 1, 1, 1, 1},          "\x3\x0\x1\x2\x4\x5\x6\x7\x8\x9\xA\xB"sv},
     {{0, 1, 5, 1, 1, 1, 1, 1, 1},          "\x1\x0\x2\x3\x4\x5\x6\x7\x8\x9\xA\xB"sv}},
    {{{0, 0, 7, 1, 1, 1, 1, 1},             "\x4\x5\x3\x2\x6\x1\x0\x7\x8\x9\xA\xB"sv},
     {{0, 2, 2, 3, 1, 1, 1, 1, 1},          "\x1\x0\x2\x3\x4\x5\x6\x7\x8\x9\xA\xB"sv}},
    {{{0, 0, 6, 2, 3, 1},                   "\x7\x8\x6\x5\x4\x9\x3\xA\x2\x1\x0\xB"sv},
     {{0, 0, 6, 3, 1, 1, 1},                "\x6\x5\x4\x3\x7\x2\x8\x1\x9\x0\xA\xB"sv}}};

// After the first few, the symbols are ranked by how often photographs use them at these levels.
constexpr Group kAcGroups[] = {
    // Levels 0 to 2
    {{{0, 2, 2, 1, 3, 2, 3, 4, 7, 6, 3, 2, 0, 0, 0},
      "\x01\x00\x02\x11\x03\x21\x12\x31\x04\x41\x51\x22\x13\x61\x05\x71\x32\x81\x14\x91\x42\x23"
      "\xB1\xA1\xD1\xC1\x52\x15\xF0\x33\xE1\x62\x06\x72\xF1"sv},
     {{0, 2, 2, 0, 5, 1, 6, 6, 1, 3, 1, 1, 0, 0, 0},
      "\x00\x01\x11\x02\x21\x31\x03\x12\x41\x51\x61\x71\x81\x22\x91\x13\x32\xB1\x04\xA1\x42\xD1"
      "\xF0\xC1\xE1\xF1\x62\x23"sv}},
    // Levels 3 to 5
    {{{0, 1, 4, 1, 3, 2, 4, 2, 5, 7, 6, 8, 1, 0, 0},
      "\x01\x00\x02\x11\x03\x04\x21\x12\x31\x05\x41\x51\x13\x61\x22\x71\x06\x81\x32\x14\x91\x42"
      "\xA1\x52\xB1\x23\xC1\xD1\xF0\x15\xE1\x33\x62\x24\x72\xF1\x53\x07\x43\x16\x82\xB2\x34\xA2"sv},
     {{0, 2, 2, 1, 2, 4, 4, 3, 4, 5, 6, 7, 3, 0, 0},
      "\x00\x01\x11\x02\x21\x03\x31\x12\x41\x51\x61\x04\x71\x81\x22\x91\x13\xB1\x32\xA1\xD1\xF0"
      "\xC1\xE1\x42\x14\xF1\x05\x23\x62\x52\x33\x72\xA2\x92\x34\x43\x24\x53\x82\x63\x15\x44"sv}},
    // Levels 6 to 10, and tables that are not built in
    {{{0, 2, 1, 3, 3, 2, 4, 2, 6, 7, 3, 4, 2, 6, 2},
      "\x01\x02\x03\x11\x04\x00\x05\x21\x12\x31\x41\x51\x61\x06\x13\x22\x71\x81\x91\x32\xF0\xA1"
      "\x14\x07\xB1\xC1\x42\x23\xD1\x52\xE1\x15\xF1\x62\x33\x08\x72\x24\x43\x82\x16\x53\x92\xA2"
      "\x34\x25\xB2"sv},
     {{0, 2, 2, 1, 2, 3, 5, 5, 4, 5, 6, 4, 8, 3, 3},
      "\x00\x01\x11\x02\x03\x21\x31\x12\x41\x04\x51\x61\x71\x81\xF0\x91\x13\x05\x22\xA1\xB1\xC1"
      "\x32\xD1\xE1\xF1\x14\x42\x06\x23\x52\x62\x72\x33\x82\xA2\xB2\x92\x15\xC2\x24\x43\x53\xA3"
      "\x34\xD2\x07\xB3\x93\x73\x63\x83\xC3"sv}},
    // Level 11
    {{{0, 2, 1, 2, 5, 2, 3, 4, 6, 6, 5, 5, 1, 3, 6},
      "\x01\x02\x11\x03\x00\x04\x21\x05\x31\x41\x12\x06\x51\x61\x07\x71\xF0\x22\x13\x81\x91\xA1"
      "\x08\xB1\xC1\x32\x14\xD1\xE1\xF1\x42\x23\x15\x09\x52\x33\x62\x24\x16\x72\x43\x82\x92\x34"
      "\x17\x53\x25\xA2\x44\xB2\x63"sv},
     {{0, 1, 3, 2, 3, 4, 7, 6, 3, 4, 3, 6, 7, 7, 1},
      "\x00\x02\x01\x03\x11\x12\x04\x21\x13\x31\x22\x05\x41\x51\xF0\x32\x61\x71\x91\xC1\x81\x06"
      "\xA1\xB1\x42\x14\xD1\xE1\x23\x52\xF1\x33\x07\x62\x43\x15\x72\x53\x24\x63\x73\x34\x16\x92"
      "\x82\x83\x93\x25\xA2\xB2\xC2\x44\x35\x54\xA3\xD2\x08"sv}},
    // Level 12
    {{{0, 2, 1, 3, 4, 1, 3, 3, 2, 3, 3, 3, 2, 6, 9},
      "\x01\x02\x11\x03\x21\x04\x00\x31\x05\x12\x41\x06\x51\x61\x22\x71\xF0\x07\x13\x81\x91\xA1"
      "\x32\xB1\xC1\xD1\x08\x14\xE1\x42\xF1\x23\x15\x52\x09\x62\x33\x24\x16\x72\x82\x43\x17\x25"
      "\x92"sv},
     {{0, 2, 1, 3, 2, 4, 4, 3, 5, 4, 4, 4, 6, 6, 5},
      "\x00\x01\x03\x02\x11\x04\xF0\x21\x12\x13\x31\x05\x41\x61\x51\x71\xA1\xC1\x81\x91\x06\x22"
      "\x14\xB1\x23\xD1\x32\xE1\x33\x07\xF1\x43\x42\x15\x53\x24\x52\x08\x62\x72\x34\x63\x16\x92"
      "\x82\x73\xA2\x64\x44\x54\xB2\x25\x74"sv}}};
// clang-format on

struct Groups {
  int dc;
  int ac;
};

// DC and AC groups are chosen apart because level 12 shares DC group 3 with level 11 but has AC
// group 4 to itself. Only 11 and 12 are matched exactly, so 6 to 10 and anything above 12 end at
// group 2.
Groups GroupsForLevel(uint32_t level) {
  if (level <= 2) return {0, 0};
  if (level <= 5) return {1, 1};
  if (level == 11) return {3, 3};
  if (level == 12) return {3, 4};
  return {2, 2};
}

// Gives a code to every symbol that IsSequentialSymbol accepts, listed or not: the image has not
// been looked at, and a symbol without a code could not be written. The table must come with a
// count of zero for 16 bits, as that count is only added to here.
void SetHuffmanTableFromSpec(HuffmanTable& table, const Specification& specification,
                             uint32_t alphabet) {
  std::ranges::copy(specification.codeCounts, table.codeCounts.begin());
  // Symbols stand in order of code length, so the unlisted ones, with the longest codes, must
  // follow the listed ones.
  auto end = std::ranges::copy(specification.symbols, table.symbols.begin()).out;
  for (uint32_t symbol = 0; symbol < kSymbolCount; ++symbol) {
    // The cast makes symbols from 0x80 up equal to the characters of the literals, whether char is
    // signed or not.
    const bool listed = specification.symbols.find(static_cast<char>(symbol)) != ""sv.npos;
    if (listed || !IsSequentialSymbol(alphabet, symbol)) continue;
    *end++ = static_cast<uint8_t>(symbol);
    // The listed lengths must leave room for these. In the first AC table 35 symbols use up all
    // but 128 of the 65536 codes of 16 bits. The other 127 of the 162 sequential AC symbols fit,
    // and the one code left over is all ones, which JPEG does not allow.
    ++table.codeCounts.back();
  }
}

}  // namespace

// A table that is not in use stays as it was constructed, without a specification.
HuffmanTables SelectBuiltInTables(TablesInUse inUse, GXJPEGQualityLevel level) {
  const Groups groups = GroupsForLevel(level);
  HuffmanTables tables;
  for (uint32_t alphabet = 0; alphabet < tables.size(); ++alphabet) {
    // The DC alphabets are numbered before the AC ones, and within each class the first takes the
    // specification for the first component.
    const Group& group = alphabet < kFirstAcAlphabet ? kDcGroups[groups.dc] : kAcGroups[groups.ac];
    const bool first = alphabet % kTablesPerClass == 0;
    if (inUse[alphabet]) SetHuffmanTableFromSpec(tables[alphabet], group[first ? 0 : 1], alphabet);
  }
  return tables;
}

}  // namespace GXJPEG::Impl::inline Encoding
