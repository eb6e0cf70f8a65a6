#pragma once

// The walk through a scan: its lines, its restart intervals, and what to make of damage.

#include "jpeg/decode/coefficient_store.h"
#include "jpeg/decode/scan_state.h"

namespace GXJPEG::Impl::inline Decoding {

class SequentialScanDecoder {
 public:
  // The stream stands at the data of `firstLine`, which begins a restart interval.
  SequentialScanDecoder(const ScanPlan& plan, JPEGStreamReader& stream, Warnings& warnings,
                        uint32_t firstLine = 0);

  // Writes every block of the next line, or throws.
  void DecodeLine(Block* mcuRow);

 private:
  bool Restart();
  void ClearMcus(const McuRun& run) const;

  ScanState state_;
  uint32_t line_;
  uint32_t nextRestartNumber_ = 0;
  uint32_t lostMcus_ = 0;
};

// Decodes the scan at which the stream stands into a store that holds the whole frame.
void DecodeSequential(const Header& header, JPEGStreamReader& stream, Warnings& warnings,
                      CoefficientStore& store);
// Answers with the MCU rows that the scan's data reached: all of them, unless it was cut short and
// that was tolerated. A cut in the last line counts as reaching them all.
uint32_t DecodeProgressive(const Header& header, JPEGStreamReader& stream, Warnings& warnings,
                           CoefficientStore& store);

}  // namespace GXJPEG::Impl::inline Decoding
