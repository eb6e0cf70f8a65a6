#pragma once

// Which scans a stream has, and with which Huffman tables.

#include <cstdint>

#include "jpeg/allocator.h"
#include "jpeg/encode/frame.h"
#include "jpeg/encode/huffman_table.h"
#include "jpeg/encode/kernels.h"

namespace GXJPEG::Impl::inline Encoding {

// As SOS holds it. A scan with DC interleaves all components; any other has one.
struct Scan {
  bool HasDc() const { return first == 0; }
  bool HasAc() const { return last > 0; }
  bool Refines() const { return previousShift != 0; }

  uint32_t firstComponent = 0;
  uint32_t componentCount = 0;
  uint8_t dcTables[kMaxComponents] = {};  // By the component's number in the frame.
  uint8_t acTables[kMaxComponents] = {};
  uint8_t first = 0;              // Ss
  uint8_t last = kBlockSize - 1;  // Se
  uint8_t previousShift = 0;      // Ah
  uint8_t shift = 0;              // Al
};

Scan MakeSequentialScan(const Settings& settings, const Frame& frame);
List<Scan> SetupProgressiveScript(GXJPEGEncodeMode mode, const Frame& frame);

TablesInUse TablesOf(const Scan& scan);

// The state at the start of every MCU row of a sequential scan.
SequentialScanState StartSequentialScan(const Scan& scan, const Frame& frame);

}  // namespace GXJPEG::Impl::inline Encoding
