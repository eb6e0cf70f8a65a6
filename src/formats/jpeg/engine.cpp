#include "formats/jpeg/engine.h"

#include <algorithm>
#include <span>

#include "base/allocator.h"

namespace QUOR::Impl {

QUORDimension JpegMcuSize(const GXJPEGQuantizationInfo& frame) {
  const auto side = [&](const uint8_t* factors) -> uint32_t {
    return kBlockSide * std::ranges::max(std::span(factors, frame.componentCount));
  };
  return {side(frame.horizontalSampling), side(frame.verticalSampling)};
}

void InitializeJpegEngine() {
  const GXJPEGAllocatorHooks hooks = {
      .context = nullptr,
      .alloc = [](void*, uint64_t size, uint32_t) { return AllocateOrNull(size); },
      .free = [](void*, void* block, uint32_t) { ClientFree(block); }};
  CheckJpegStatus(GXJPEGInitialize(&hooks));
}

QUORError MapGXJPEGError(int32_t status) {
  switch (status) {
    case eGXJPEGErrorNone:
      return eQUORErrorNone;
    case eGXJPEGErrorBadQuantTableLength:
    case eGXJPEGErrorBadQuantTableId:
    case eGXJPEGErrorBadHuffmanTable:
    case eGXJPEGErrorBadScanHeader:
    case eGXJPEGErrorBlockDecodeFailed:
    case eGXJPEGErrorBadFrameHeader:
    case eGXJPEGErrorBadMarkerSequence:
    case eGXJPEGErrorScanBeforeFrame:
    case eGXJPEGErrorScanBeforeQuantTables:
    case eGXJPEGErrorScanBeforeHuffmanTables:
    case eGXJPEGErrorBadSamplingFactors:
    case eGXJPEGErrorBadEntropyData:
      return eQUORErrorInvalidValue;
    case eGXJPEGErrorBadQuantPrecision:
    case eGXJPEGErrorBadComponentCount:
    case eGXJPEGErrorInvalidTaskScheduler:
    case eGXJPEGErrorUnsupportedLayout:
      return eQUORErrorNotSupported;
    case eGXJPEGErrorEmptyImage:
    case eGXJPEGErrorUnexpectedEndOfData:
      return eQUORErrorEndOfData;
    case eGXJPEGErrorImageTooLarge:
      return eQUORErrorInvalidDimensions;
    case eGXJPEGErrorInvalidArgument:
      return eQUORErrorInvalidArgument;
    case eGXJPEGErrorInsufficientMemory:
      return eQUORErrorInsufficientMemory;
    case eGXJPEGErrorSegmentTooLate:
    case eGXJPEGErrorWriteFailed:
      return eQUORErrorWriteFailed;
    case eGXJPEGErrorReadFailed:
    case eGXJPEGErrorSkipFailed:
      return eQUORErrorReadFailed;
    case eGXJPEGErrorCallbackRefused:
      return eQUORErrorInvalidState;
    case eGXJPEGErrorTooManyScans:
      return eQUORErrorLimitExceeded;
    default:
      return eQUORErrorFailed;
  }
}

}  // namespace QUOR::Impl
