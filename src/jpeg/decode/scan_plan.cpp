/*
 * Works out from the parsed headers how a scan is walked: its lines, the MCUs in each, and for
 * each block of an MCU its place and its lookups. A lookup is built only if a component of the
 * scan selects it. The blocks point into tables_, which has its full size before the body runs,
 * with the DC lookups in its first half and the AC lookups in its second.
 */
#include "jpeg/decode/scan_plan.h"

#include <algorithm>

namespace GXJPEG::Impl::inline Decoding {

using QUOR::Impl::CeilDivide;

ScanPlan::ScanPlan(const Header& header)
    : scan(header.scan),
      isProgressive(header.frame.IsProgressive()),
      restartInterval(header.tables.restartInterval),
      mcusPerLine(header.frame.mcusAcross),
      lineCount(header.frame.mcusDown),
      tables_(2 * kTablesPerClass) {
  const Frame& frame = header.frame;
  const bool isAcScan = frame.IsProgressive() && scan.ss > 0;
  // Makes the scan count as not interleaved below, so that its MCU is a single block.
  if (isAcScan) scan.componentCount = 1;

  // A refinement has one bit after each code that brings a new coefficient: its sign.
  const int acValueBits = isAcScan && scan.ah > 0 ? 1 : kMaxValueBits;
  HuffmanLookup* const dc = &tables_[0];
  HuffmanLookup* const ac = &tables_[kTablesPerClass];
  for (uint8_t number = 0; number < kTablesPerClass; ++number) {
    const auto isSelected = [&](auto selector) {
      return std::ranges::count(scan.Components(), number, selector) > 0;
    };
    if (isSelected(&ScanComponent::dcTable)) dc[number].Build(header.tables.dc[number]);
    if (isSelected(&ScanComponent::acTable)) {
      ac[number].Build(header.tables.ac[number], acValueBits);
    }
  }

  const bool isInterleaved = scan.componentCount > 1;
  for (const ScanComponent& selected : scan.Components()) {
    const Component& component = frame.components[selected.index];
    const uint16_t across = isInterleaved ? component.h : 1;
    const uint16_t down = isInterleaved ? component.v : 1;
    for (uint32_t y = 0; y < down; ++y) {
      for (uint32_t x = 0; x < across; ++x) {
        // With h = v = 2, firstBlock 0 and 14 blocks a line, the offsets are 0, 1, 14 and 15, and
        // the next MCU's blocks lie 2 further on.
        blocks[blockCount++] = {.dcTable = &dc[selected.dcTable],
                                .acTable = &ac[selected.acTable],
                                .offset = component.firstBlock + y * component.blocksPerLine + x,
                                .step = across,
                                .component = selected.index};
      }
    }
    if (!isInterleaved) {
      // The blocks that only pad the last MCU are not coded here: 100 samples across, MCUs 16 wide
      // and h = 2 give 13 MCUs a line, while blocksPerLine stays 14.
      mcusPerLine = CeilDivide(frame.width * component.h, frame.McuWidth());
      lineCount = CeilDivide(frame.height * component.v, frame.McuHeight());
      linesPerMcuRow = component.v;
      blocksPerLine = component.blocksPerLine;
    }
  }
}

}  // namespace GXJPEG::Impl::inline Decoding
