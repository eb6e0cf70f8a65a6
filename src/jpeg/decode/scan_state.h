#pragma once

#include "jpeg/decode/entropy_reader.h"
#include "jpeg/decode/scan_plan.h"
#include "jpeg/decode/warnings.h"

namespace GXJPEG::Impl::inline Decoding {

// What the block decoders carry from one run of MCUs to the next.
struct ScanState {
  ScanState(const ScanPlan& scanPlan, JPEGStreamReader& stream, Warnings& warningPolicy)
      : plan(scanPlan), warnings(warningPolicy), reader(stream) {
    BeginInterval();
  }

  void BeginInterval();
  // Damage that decoding can get past fails the block, unless the warning is tolerated.
  [[gnu::cold]] void OnDamage();
  // A DC code that matches nothing leaves every later prediction unknown, so the block fails
  // whatever the answer; a listener hears of it first.
  [[noreturn, gnu::cold]] void OnBadDcCode();
  // At the end of an interval that a restart marker follows: its data must have reached that far
  // and no further.
  void CheckIntervalEnd();
  // Ends the scan. Without restarts all causes of a sequential scan have the same code.
  [[noreturn, gnu::cold]] void FailBlock(GXJPEGError cause) const;
  // Whether the scan's data has run out. An interval that is merely too short has not.
  bool HasRunDry() const;

  const ScanPlan& plan;
  Warnings& warnings;
  uint32_t mcusToRestart;  // Never reaches 0 in a scan without restarts.
  uint32_t endOfBandRun;
  int32_t predictors[kMaxComponents];
  EntropyReader reader;
};

// MCUs that lie in one line and one restart interval.
struct McuRun {
  Block* line;
  // In a progressive scan, beside each block of the line: a bit for each zigzag position at which
  // it has an AC coefficient.
  uint64_t* nonzero;
  uint32_t first;
  uint32_t end;
};

// Answers with the end of the MCUs that it decoded: the run's, or that of the MCU in which the end
// of the data was taken in, after which the MCUs may no longer be read from real bytes.
using BlockDecoder = uint32_t (*)(ScanState& state, McuRun run);

}  // namespace GXJPEG::Impl::inline Decoding
