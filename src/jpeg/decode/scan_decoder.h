#pragma once

// The walk through a scan: its lines, its restart intervals, and what to make of damage.

#include "jpeg/decode/coefficient_store.h"
#include "jpeg/decode/scan_state.h"

namespace GXJPEG::Impl::inline Decoding {

// Where a scan's data ended: the line, and the first of its MCUs that was not read from real bytes.
struct ScanCut {
  uint32_t line;
  uint32_t mcu;
};

class SequentialScanDecoder {
 public:
  // The stream stands at the data of `firstLine`, which begins a restart interval.
  SequentialScanDecoder(const ScanPlan& plan, JPEGStreamReader& stream, Warnings& warnings,
                        uint32_t firstLine = 0);

  // Writes every block of the next line, or throws. Data that ends in the line fails it unless
  // that is tolerated; then the MCUs that were not read from real bytes are cleared, and every
  // later line fails without being read.
  void DecodeLine(Block* mcuRow);
  const std::optional<ScanCut>& Cut() const { return cut_; }

 private:
  bool Restart();
  void ClearMcus(const McuRun& run) const;
  // Answers with the end of the MCUs that were read from real bytes, which falls short of the end
  // of those decoded only where zeros from past the end were read.
  uint32_t DecodeRun(const McuRun& run, uint32_t& decodedEnd);

  ScanState state_;
  uint32_t line_;
  uint32_t nextRestartNumber_ = 0;
  uint32_t lostMcus_ = 0;
  std::optional<ScanCut> cut_;
};

// Decodes the scan at which the stream stands into a store that holds the whole frame. Answers with
// the first MCU of the frame, counted along its rows, that lacks data of the scan: all of them
// unless the scan was cut short and that was tolerated.
uint32_t DecodeSequential(const Header& header, JPEGStreamReader& stream, Warnings& warnings,
                          CoefficientStore& store);
// Answers with the MCU rows that the scan's data reached: all of them, unless it was cut short and
// that was tolerated. The rows from `rowLimit` on are left out, and the rest of the data with them.
uint32_t DecodeProgressive(const Header& header, JPEGStreamReader& stream, Warnings& warnings,
                           CoefficientStore& store, uint32_t rowLimit = UINT32_MAX);

}  // namespace GXJPEG::Impl::inline Decoding
