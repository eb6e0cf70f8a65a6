/*
 * Turns the tables of a JPEG frame into parameters for coding its coefficients again as baseline
 * tiles, and writes those tables as a stream that the tiles can share. The quantization must be
 * the frame's own, since the coefficients are already divided by it, so unfit quantization is
 * refused. Huffman tables can be exchanged without changing a coefficient, so unfit AC tables just
 * give way to the built-in ones. BuildJpegTables relies on the ranges that BuildJpegParameters has
 * checked.
 */
#include "formats/tiff/jpeg_tables.h"

#include <algorithm>
#include <numeric>

namespace QUOR::Impl::Tiff {
namespace {

using GXJPEG::Impl::kMarkerPrefix;
using GXJPEG::Impl::Marker;

constexpr uint8_t kMaxBaselineTables = 2;  // Of each class.

// For luminance and for chrominance, with a code for every symbol. Cutting an image into tiles
// changes its DC differences, so the frame's own DC tables could lack some.
constexpr GXJPEGHuffmanInfo kBuiltInDc = {
    .codeCounts = {{0, 0, 7, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0},
                   {0, 2, 2, 3, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
    .symbols = {{0x01, 0x00, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B},
                {0x04, 0x05, 0x03, 0x02, 0x06, 0x01, 0x00, 0x07, 0x08, 0x09, 0x0A, 0x0B}},
    .firstSlotWithTable = {0, 1, 1, 1},
    .slotCount = 2};

// Component 0 uses slot 0 and the others share slot 1. The counts of each slot must add up to the
// number of its symbols, here 162, because SymbolCount derives from them how many are written.
constexpr GXJPEGHuffmanInfo kBuiltInAc = {
    .codeCounts = {{0, 2, 1, 3, 3, 2, 4, 2, 6, 7, 3, 4, 2, 6, 2, 115},
                   {0, 2, 2, 1, 2, 3, 5, 5, 4, 5, 6, 4, 8, 3, 3, 109}},
    .symbols = {{0x01, 0x02, 0x03, 0x11, 0x04, 0x00, 0x05, 0x21, 0x12, 0x31, 0x41, 0x51, 0x06, 0x13,
                 0x61, 0x22, 0x71, 0x81, 0x14, 0x32, 0x91, 0xA1, 0x07, 0x15, 0xB1, 0x42, 0x23, 0xC1,
                 0x52, 0xD1, 0xE1, 0x33, 0x16, 0x62, 0xF0, 0x24, 0x72, 0x82, 0xF1, 0x25, 0x43, 0x34,
                 0x53, 0x92, 0xA2, 0xB2, 0x63, 0x73, 0xC2, 0x35, 0x44, 0x27, 0x93, 0xA3, 0xB3, 0x36,
                 0x17, 0x54, 0x64, 0x74, 0xC3, 0xD2, 0xE2, 0x08, 0x26, 0x83, 0x09, 0x0A, 0x18, 0x19,
                 0x84, 0x94, 0x45, 0x46, 0xA4, 0xB4, 0x56, 0xD3, 0x55, 0x28, 0x1A, 0xF2, 0xE3, 0xF3,
                 0xC4, 0xD4, 0xE4, 0xF4, 0x65, 0x75, 0x85, 0x95, 0xA5, 0xB5, 0xC5, 0xD5, 0xE5, 0xF5,
                 0x66, 0x76, 0x86, 0x96, 0xA6, 0xB6, 0xC6, 0xD6, 0xE6, 0xF6, 0x37, 0x47, 0x57, 0x67,
                 0x77, 0x87, 0x97, 0xA7, 0xB7, 0xC7, 0xD7, 0xE7, 0xF7, 0x38, 0x48, 0x58, 0x68, 0x78,
                 0x88, 0x98, 0xA8, 0xB8, 0xC8, 0xD8, 0xE8, 0xF8, 0x29, 0x39, 0x49, 0x59, 0x69, 0x79,
                 0x89, 0x99, 0xA9, 0xB9, 0xC9, 0xD9, 0xE9, 0xF9, 0x2A, 0x3A, 0x4A, 0x5A, 0x6A, 0x7A,
                 0x8A, 0x9A, 0xAA, 0xBA, 0xCA, 0xDA, 0xEA, 0xFA},
                {0x01, 0x00, 0x02, 0x11, 0x03, 0x04, 0x21, 0x12, 0x31, 0x41, 0x05, 0x51, 0x13, 0x61,
                 0x22, 0x06, 0x71, 0x81, 0x91, 0x32, 0xA1, 0xB1, 0xF0, 0x14, 0xC1, 0xD1, 0xE1, 0x23,
                 0x42, 0x15, 0x52, 0x62, 0x72, 0xF1, 0x33, 0x24, 0x34, 0x43, 0x82, 0x16, 0x92, 0x53,
                 0x25, 0xA2, 0x63, 0xB2, 0xC2, 0x07, 0x73, 0xD2, 0x35, 0xE2, 0x44, 0x83, 0x17, 0x54,
                 0x93, 0x08, 0x09, 0x0A, 0x18, 0x19, 0x26, 0x36, 0x45, 0x1A, 0x27, 0x64, 0x74, 0x55,
                 0x37, 0xF2, 0xA3, 0xB3, 0xC3, 0x28, 0x29, 0xD3, 0xE3, 0xF3, 0x84, 0x94, 0xA4, 0xB4,
                 0xC4, 0xD4, 0xE4, 0xF4, 0x65, 0x75, 0x85, 0x95, 0xA5, 0xB5, 0xC5, 0xD5, 0xE5, 0xF5,
                 0x46, 0x56, 0x66, 0x76, 0x86, 0x96, 0xA6, 0xB6, 0xC6, 0xD6, 0xE6, 0xF6, 0x47, 0x57,
                 0x67, 0x77, 0x87, 0x97, 0xA7, 0xB7, 0xC7, 0xD7, 0xE7, 0xF7, 0x38, 0x48, 0x58, 0x68,
                 0x78, 0x88, 0x98, 0xA8, 0xB8, 0xC8, 0xD8, 0xE8, 0xF8, 0x39, 0x49, 0x59, 0x69, 0x79,
                 0x89, 0x99, 0xA9, 0xB9, 0xC9, 0xD9, 0xE9, 0xF9, 0x2A, 0x3A, 0x4A, 0x5A, 0x6A, 0x7A,
                 0x8A, 0x9A, 0xAA, 0xBA, 0xCA, 0xDA, 0xEA, 0xFA}},
    .firstSlotWithTable = {0, 1, 1, 1},
    .slotCount = 2};

// The counts are the numbers of codes of each length from 1 to 16 bits, so their sum is the number
// of symbols in use. The first built-in DC table has 7 + 1 + 1 + 1 + 1 + 1 = 12.
size_t SymbolCount(const GXJPEGHuffmanInfo& tables, uint8_t slot) {
  return std::accumulate(std::begin(tables.codeCounts[slot]), std::end(tables.codeCounts[slot]),
                         size_t{0});
}

// The blank blocks that fill up the last tiles consist of an end-of-block symbol, which an
// optimised table need not have.
bool CanEndBlocks(const GXJPEGHuffmanInfo& ac, uint8_t slot) {
  constexpr uint8_t kEndOfBlock = 0x00;
  const size_t count = SymbolCount(ac, slot);
  // The count comes from the host's block, so it is compared with the array before it sizes the
  // span, which could otherwise run past the slot's symbols.
  return count < std::size(ac.symbols[slot]) &&
         std::ranges::count(std::span(ac.symbols[slot], count), kEndOfBlock) != 0;
}

// Whether the block's first two AC tables serve all of its components.
bool HasBaselineAcTables(const JpegTableBlock& block) {
  const GXJPEGHuffmanInfo& ac = block.ac;
  const uint8_t components = block.quantization.componentCount;
  // A false answer is no error: the caller then takes the built-in tables. The loop's bound is the
  // component count that IsBaselineQuantization has already limited.
  if (block.frameType != eGXJPEGFrameBaseline || ac.slotCount != components) return false;
  for (uint8_t c = 0; c < components; ++c) {
    const uint8_t slot = ac.firstSlotWithTable[c];
    // A slot is named after the first component that uses it, so it cannot exceed the component's
    // own number. The test against kMaxBaselineTables comes before CanEndBlocks, which indexes by
    // slot. Selectors of 0, 1, 1 pass, while 0, 1, 2 fail at the third component.
    if (slot > c || slot >= kMaxBaselineTables || !CanEndBlocks(ac, slot)) return false;
    // The slot must hold a table itself and not refer to another. Selectors of 0, 0, 1 fail here,
    // as slot 1 points back to slot 0.
    if (ac.firstSlotWithTable[slot] != slot) return false;
  }
  return true;
}

bool IsBaselineQuantization(const GXJPEGQuantizationInfo& info) {
  const auto within = [](uint32_t value, uint32_t most) { return value >= 1 && value <= most; };
  if (!within(info.componentCount, std::size(info.tables))) return false;
  for (uint8_t c = 0; c < info.componentCount; ++c) {
    // The selector is tested before it is used as an index. A quantizer of 0 cannot divide, and
    // one above 255 does not fit the single byte that BuildJpegTables gives it: 256 would be
    // written as 0.
    if (!within(info.horizontalSampling[c], 4) || !within(info.verticalSampling[c], 4) ||
        info.tableSelector[c] >= std::size(info.tables) ||
        !std::ranges::all_of(info.tables[info.tableSelector[c]],
                             [&](uint16_t quantizer) { return within(quantizer, UINT8_MAX); })) {
      return false;
    }
  }
  return true;
}

void AppendSegment(Bytes& stream, Marker marker, ByteView payload) {
  // The length counts its own two bytes but not the marker, and is stored high byte first.
  // Built-in tables for several components make a DHT payload of 2 * (17 + 12) + 2 * (17 + 162) =
  // 416 bytes, so the length is 418, written as 0x01 0xA2. A payload above 65533 bytes would not
  // fit the field.
  const size_t length = payload.size() + 2;
  stream.insert(stream.end(), {kMarkerPrefix, marker, static_cast<uint8_t>(length >> 8),
                               static_cast<uint8_t>(length)});
  stream.insert(stream.end(), payload.begin(), payload.end());
}

void AppendHuffmanTables(Bytes& payload, const GXJPEGHuffmanInfo& tables, uint8_t tableClass) {
  for (uint8_t number = 0; number < tables.slotCount; ++number) {
    // Where all components share slot 0, number 1 is still written, as a copy of that table, so
    // each number below slotCount is defined in the stream.
    const uint8_t slot = tables.firstSlotWithTable[number];
    // The class is in the high four bits and the number in the low four: AC table 1 gives 0x11.
    payload.push_back(static_cast<uint8_t>(tableClass << 4 | number));
    std::ranges::copy(tables.codeCounts[slot], std::back_inserter(payload));
    std::copy_n(tables.symbols[slot], SymbolCount(tables, slot), std::back_inserter(payload));
  }
}

}  // namespace

GXJPEGEncodeParameters BuildJpegParameters(const JpegTableBlock& block) {
  // Comes first because the code below indexes and narrows by the values checked here.
  Require(IsBaselineQuantization(block.quantization), eQUORErrorNotSupported);
  GXJPEGEncodeParameters parameters;
  CheckJpegStatus(GXJPEGEncoderInitParameters(&parameters));
  parameters.qualityLevel = eGXJPEGQualityCustom;
  parameters.custom = block.quantization;
  parameters.dc = kBuiltInDc;
  parameters.ac = HasBaselineAcTables(block) ? block.ac : kBuiltInAc;
  // One component needs one table of each class, and three need two. This also replaces the slot
  // count of the host's AC tables, which is one for each component; HasBaselineAcTables has made
  // sure that no component uses a slot beyond the second.
  parameters.dc.slotCount = parameters.ac.slotCount =
      std::min(block.quantization.componentCount, kMaxBaselineTables);
  parameters.mode = eGXJPEGModeBaseline;
  parameters.method = eGXJPEGMethodClientTables;
  return parameters;
}

Bytes BuildJpegTables(const GXJPEGEncodeParameters& parameters) {
  // The engine gives each component a table of its own.
  const GXJPEGQuantizationInfo& info = parameters.custom;
  Bytes quantization;
  for (uint8_t c = 0; c < info.componentCount; ++c) {
    // The high four bits are the precision, 0 for entries of one byte, and the low four the
    // table's number. Components that share a selector get equal tables: selectors 0, 1, 1 give
    // tables 0, 1 and 2, the last two alike.
    quantization.push_back(c);
    for (const uint16_t quantizer : info.tables[info.tableSelector[c]]) {
      quantization.push_back(static_cast<uint8_t>(quantizer));
    }
  }
  Bytes huffman;
  AppendHuffmanTables(huffman, parameters.dc, 0);
  AppendHuffmanTables(huffman, parameters.ac, 1);

  // Tables without a frame or scan still need the start and end markers to be a valid abbreviated
  // stream.
  Bytes stream = {kMarkerPrefix, Marker::kSOI};
  AppendSegment(stream, Marker::kDQT, quantization);
  AppendSegment(stream, Marker::kDHT, huffman);
  stream.insert(stream.end(), {kMarkerPrefix, Marker::kEOI});
  return stream;
}

}  // namespace QUOR::Impl::Tiff
