#pragma once

#include "jpeg/allocator.h"
#include "jpeg/decode/huffman_lookup.h"

namespace GXJPEG::Impl::inline Decoding {

// One of the blocks that every MCU of a scan has.
struct McuBlock {
  const HuffmanLookup* dcTable;
  const HuffmanLookup* acTable;
  uint32_t offset;  // Of the first MCU's block, from the start of the line.
  uint16_t step;    // From one MCU's block to the next's.
  uint16_t component;
};

// Where the blocks of a scan go, and the tables that decode them.
//
// A scan is a sequence of lines of MCUs. With several components a line is one of the frame's MCU
// rows. With one, an MCU is a single block, and an MCU row holds several lines.
struct ScanPlan {
  explicit ScanPlan(const Header& header);

  uint32_t McuRowOf(uint32_t line) const { return line / linesPerMcuRow; }
  // In blocks, from the start of its MCU row.
  uint32_t OffsetOf(uint32_t line) const { return line % linesPerMcuRow * blocksPerLine; }

  Scan scan;
  bool isProgressive;
  uint32_t restartInterval;
  uint32_t mcusPerLine;
  uint32_t lineCount;
  uint32_t linesPerMcuRow = 1;
  uint32_t blocksPerLine = 0;
  uint32_t blockCount = 0;
  McuBlock blocks[kMaxComponents * kMaxSampling * kMaxSampling];

 private:
  Array<HuffmanLookup> tables_;
};

}  // namespace GXJPEG::Impl::inline Decoding
