#include "jpeg/decode/scan_state.h"

#include <algorithm>

#include "jpeg/exception.h"

namespace GXJPEG::Impl::inline Decoding {

void ScanState::BeginInterval() {
  mcusToRestart = plan.restartInterval != 0 ? plan.restartInterval : UINT32_MAX;
  endOfBandRun = 0;
  std::ranges::fill(predictors, 0);
}

void ScanState::OnDamage() {
  if (!warnings.ReportWarning(eGXJPEGErrorBadEntropyData)) FailBlock(eGXJPEGErrorBadEntropyData);
}

void ScanState::OnBadDcCode() {
  warnings.ReportWarning(eGXJPEGErrorBadEntropyData);
  FailBlock(eGXJPEGErrorBadHuffmanTable);
}

// An interval whose data ran out, or was not all read, has lost its place in the data.
void ScanState::CheckIntervalEnd() {
  if (reader.HasOverrun() || reader.HasLeftoverBytes()) OnDamage();
}

void ScanState::FailBlock(GXJPEGError cause) const {
  const bool hidesCause = plan.restartInterval == 0 && !plan.isProgressive;
  ThrowGXJPEGError(hidesCause ? eGXJPEGErrorBlockDecodeFailed : cause);
}

bool ScanState::HasRunDry() const {
  return reader.HasOverrun() && !(plan.restartInterval != 0 && reader.EndsAtRestart());
}

}  // namespace GXJPEG::Impl::inline Decoding
