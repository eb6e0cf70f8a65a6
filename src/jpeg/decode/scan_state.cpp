#include "jpeg/decode/scan_state.h"

#include <algorithm>

#include "jpeg/exception.h"

namespace GXJPEG::Impl::inline Decoding {

void ScanState::BeginInterval() {
  mcusToRestart = plan.restartInterval != 0 ? plan.restartInterval : UINT32_MAX;
  endOfBandRun = 0;
  std::ranges::fill(predictors, 0);
}

void ScanState::OnBadAcCode() {
  // The ones that pad an interval's last byte are no code either.
  if (reader.HasReachedEnd()) return;
  if (!warnings.ReportWarning(eGXJPEGErrorBadEntropyData)) FailBlock(eGXJPEGErrorBadEntropyData);
}

void ScanState::FailBlock(GXJPEGError cause) const {
  ThrowGXJPEGError(plan.restartInterval == 0 ? eGXJPEGErrorBlockDecodeFailed : cause);
}

bool ScanState::HasRunDry() const {
  return reader.HasOverrun() && !(plan.restartInterval != 0 && reader.EndsAtRestart());
}

}  // namespace GXJPEG::Impl::inline Decoding
