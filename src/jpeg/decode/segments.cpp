/*
 * Turns the bytes of single segments into the records that decoding works from, and those records
 * into the form that hosts get. A frame header also fixes the layout of an MCU row. A scan header
 * is checked against the frame and the tables read before it, so those have to be parsed first.
 * Table segments change the Tables they are given in place, and a later table replaces an earlier
 * one of the same class and number. Numbers that later serve as indices are checked where they are
 * read.
 */
#include "jpeg/decode/segments.h"

#include <algorithm>
#include <bitset>

#include "base/byte_reader.h"
#include "jpeg/exception.h"

namespace GXJPEG::Impl::inline Decoding {
namespace {

using QUOR::Impl::CeilDivide;

// The bound on ah and al, whose nibbles could hold up to 15.
constexpr uint32_t kMaxBitPosition = 13;

struct Nibbles {
  uint8_t high;
  uint8_t low;
};

// Reads the fields of a segment, and throws the code it is given rather than read past its end.
using SegmentReader = QUOR::Impl::BasicByteReader<GXJPEGError>;

Nibbles Split(SegmentReader& in) {
  const uint8_t byte = in.U8();
  return {static_cast<uint8_t>(byte >> 4), static_cast<uint8_t>(byte & 15)};
}

// Factors of 0 have to fail here, since LayOutMcuRow divides by them. The bound on the table
// number lets it index Tables::quant later.
Component ReadComponent(SegmentReader& in) {
  const uint8_t id = in.U8();
  const auto [h, v] = Split(in);
  const uint8_t table = in.U8();
  Require(h >= 1 && h <= kMaxSampling && v >= 1 && v <= kMaxSampling && table < kTablesPerClass,
          eGXJPEGErrorBadFrameHeader);
  return {.id = id, .h = h, .v = v, .quantTable = table};
}

void LayOutMcuRow(Frame& frame) {
  const std::span components(frame.components.data(), frame.componentCount);
  // A lone component has one block in each MCU whatever factors it states, so 2 x 2 becomes 1 x 1
  // before anything is derived from them.
  if (components.size() == 1) components[0].h = components[0].v = 1;
  frame.maxH = std::ranges::max(components, {}, &Component::h).h;
  frame.maxV = std::ranges::max(components, {}, &Component::v).v;
  frame.mcusAcross = CeilDivide(frame.width, frame.McuWidth());
  frame.mcusDown = CeilDivide(frame.height, frame.McuHeight());
  // Components lie one after another in the row. With 7 MCUs across and factors 2 x 2, 1 x 1 and 1
  // x 1, the lines have 14, 7 and 7 blocks, the components start at 0, 28 and 35, and the row has
  // 42.
  for (Component& component : components) {
    // Each component must scale up by a whole factor, the only kind that UpsampleRow takes. A
    // largest factor of 3 beside a 2 fails.
    Require(frame.maxH % component.h == 0 && frame.maxV % component.v == 0,
            eGXJPEGErrorBadSamplingFactors);
    component.firstBlock = frame.blocksPerMcuRow;
    component.blocksPerLine = frame.mcusAcross * component.h;
    frame.blocksPerMcuRow += component.blocksPerLine * component.v;
  }
}

// Some writers give every component the same identifier, so one that is named again stands for the
// first component that the scan does not have yet.
uint8_t SelectComponent(const Frame& frame, uint8_t id, std::bitset<kMaxComponents>& used) {
  const auto components = frame.Components();
  size_t index = std::ranges::find(components, id, &Component::id) - components.begin();
  Require(index < components.size(), eGXJPEGErrorBadScanHeader);
  // With components 0 and 1 in use, the bits are 011 and the answer is 2. A scan has no more
  // components than the frame, so at least one is still free here and the index stays within the
  // frame.
  if (used[index]) index = std::countr_one(used.to_ulong());
  used[index] = true;
  return static_cast<uint8_t>(index);
}

GXJPEGQuantizationInfo DescribeQuantization(const Frame& frame, const Tables& tables) {
  GXJPEGQuantizationInfo info = {};
  info.componentCount = static_cast<uint8_t>(frame.componentCount);
  for (uint32_t c = 0; c < frame.componentCount; ++c) {
    const Component& component = frame.components[c];
    info.horizontalSampling[c] = component.h;
    info.verticalSampling[c] = component.v;
    info.tableSelector[c] = component.quantTable;
    // Each table goes to the place of its own number. The one numbered like the component is given
    // too, even if no component selects it; tables that were not defined stay zero.
    for (const uint32_t table : {c, uint32_t{component.quantTable}}) {
      if (tables.quant[table]) std::ranges::copy(*tables.quant[table], info.tables[table]);
    }
  }
  return info;
}

GXJPEGHuffmanInfo DescribeHuffman(const Scan& scan, std::span<const HuffmanTable> tables,
                                  uint8_t ScanComponent::*selector) {
  GXJPEGHuffmanInfo info = {};
  const auto components = scan.Components();
  info.slotCount = static_cast<uint8_t>(components.size());
  for (size_t slot = 0; slot < components.size(); ++slot) {
    const uint8_t table = components[slot].*selector;
    std::ranges::copy(tables[table].codeCounts, info.codeCounts[slot]);
    std::ranges::copy(tables[table].symbols, info.symbols[slot]);
    // Slots count the components of the scan, not the tables. If three components select tables 1,
    // 0 and 1, this holds 0, 1 and 0, which shows that slot 2 repeats slot 0.
    info.firstSlotWithTable[slot] =
        static_cast<uint8_t>(std::ranges::find(components, table, selector) - components.begin());
  }
  return info;
}

}  // namespace

Frame ParseFrameHeader(ByteView segment, GXJPEGFrameType type) {
  SegmentReader in(segment, eGXJPEGErrorBadFrameHeader);
  Frame frame;
  frame.type = type;
  frame.precision = in.U8();
  frame.height = in.U16BE();
  frame.width = in.U16BE();
  frame.componentCount = in.U8();
  Require(frame.componentCount >= 1 && frame.componentCount <= kMaxComponents,
          eGXJPEGErrorBadComponentCount);
  for (uint32_t c = 0; c < frame.componentCount; ++c) frame.components[c] = ReadComponent(in);
  LayOutMcuRow(frame);
  return frame;
}

Scan ParseScanHeader(ByteView segment, const Frame& frame, const Tables& tables) {
  Require(frame.type != eGXJPEGFrameNone, eGXJPEGErrorScanBeforeFrame);
  Require(tables.quant != decltype(tables.quant){}, eGXJPEGErrorScanBeforeQuantTables);
  Require(tables.hasHuffman, eGXJPEGErrorScanBeforeHuffmanTables);

  SegmentReader in(segment, eGXJPEGErrorBadScanHeader);
  Scan scan;
  scan.componentCount = in.U8();
  // Two bytes follow for each component, then ss, se and the byte that ah and al share: with three
  // components exactly 9 bytes must be left.
  Require(scan.componentCount >= 1 && scan.componentCount <= frame.componentCount &&
              in.Remaining() == 2 * scan.componentCount + 3,
          eGXJPEGErrorBadScanHeader);
  std::bitset<kMaxComponents> used;
  for (uint32_t i = 0; i < scan.componentCount; ++i) {
    const uint8_t index = SelectComponent(frame, in.U8(), used);
    Require(tables.quant[frame.components[index].quantTable].has_value(),
            eGXJPEGErrorBadQuantTableId);
    const auto [dcTable, acTable] = Split(in);
    Require(dcTable < kTablesPerClass && acTable < kTablesPerClass, eGXJPEGErrorBadScanHeader);
    scan.components[i] = {index, dcTable, acTable};
  }
  scan.ss = in.U8();
  // An end past the block is pulled back to the last coefficient rather than refused, so 255
  // becomes 63.
  scan.se = std::min<uint32_t>(in.U8(), kBlockSize - 1);
  const auto [ah, al] = Split(in);
  scan.ah = ah;
  scan.al = al;
  Require(ah <= kMaxBitPosition && al <= kMaxBitPosition, eGXJPEGErrorBadScanHeader);
  // As se has been limited by now, this also keeps ss of a progressive scan inside the block. A
  // sequential scan may state any range.
  Require(scan.ss <= scan.se || !frame.IsProgressive(), eGXJPEGErrorBadScanHeader);
  return scan;
}

void ParseQuantizationTables(ByteView segment, Tables& tables) {
  SegmentReader in(segment, eGXJPEGErrorBadQuantTableLength);
  // The body runs at least once, so an empty segment fails at its first read. A table takes 64
  // more bytes after its first, or 128 with 16-bit values.
  do {
    const auto [precision, number] = Split(in);
    Require(number < kTablesPerClass, eGXJPEGErrorBadQuantTableId);
    Require(precision <= 1, eGXJPEGErrorBadQuantPrecision);
    for (uint16_t& value : tables.quant[number].emplace()) value = precision ? in.U16BE() : in.U8();
  } while (in.Remaining() > 0);
}

void ParseHuffmanTables(ByteView segment, Tables& tables) {
  SegmentReader in(segment, eGXJPEGErrorBadHuffmanTable);
  // Unlike above, an empty segment passes, but it does not set hasHuffman.
  while (in.Remaining() > 0) {
    const auto [isAc, number] = Split(in);
    Require(isAc <= 1 && number < kTablesPerClass, eGXJPEGErrorBadHuffmanTable);
    HuffmanTable table;
    std::ranges::copy(in.Take(kMaxCodeLength), table.codeCounts.begin());
    // Sixteen counts of up to 255 could ask for 4080 symbols, so the sum is checked before that
    // many are copied into the table.
    Require(table.CodeCount() <= kSymbolCount, eGXJPEGErrorBadHuffmanTable);
    std::ranges::copy(in.Take(table.CodeCount()), table.symbols.begin());
    for (const uint8_t symbol : table.Symbols()) {
      // The low four bits of a symbol give the number of value bits after its code: 0x0B has 11,
      // 0xF0 none. This is the maximum over all tables read so far, and does not fall when a table
      // is replaced.
      tables.valueBits = std::max(tables.valueBits, symbol & 15);
    }
    (isAc ? tables.ac : tables.dc)[number] = table;
    tables.hasHuffman = true;
  }
}

GXJPEGTableInfo DescribeTables(const Header& header) {
  return {.quantization = DescribeQuantization(header.frame, header.tables),
          .dc = DescribeHuffman(header.scan, header.tables.dc, &ScanComponent::dcTable),
          .ac = DescribeHuffman(header.scan, header.tables.ac, &ScanComponent::acTable),
          .frameType = header.frame.type};
}

}  // namespace GXJPEG::Impl::inline Decoding
