#include "formats/jpeg/engine.h"

#include <algorithm>
#include <iterator>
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

namespace {

struct JpegStatusEntry {
  GXJPEGError status;
  JpegOutcome outcome;
};

// The faults that are not the file's are the request's, the machine's, or the engine's own.
constexpr JpegStatusEntry kJpegStatuses[] = {
    {eGXJPEGErrorNone, {eQUORErrorNone, false}},
    {eGXJPEGErrorBadQuantTableLength, {eQUORErrorInvalidValue, true}},
    {eGXJPEGErrorBadQuantTableId, {eQUORErrorInvalidValue, true}},
    {eGXJPEGErrorBadHuffmanTable, {eQUORErrorInvalidValue, true}},
    {eGXJPEGErrorBadScanHeader, {eQUORErrorInvalidValue, true}},
    {eGXJPEGErrorBlockDecodeFailed, {eQUORErrorInvalidValue, true}},
    {eGXJPEGErrorBadFrameHeader, {eQUORErrorInvalidValue, true}},
    {eGXJPEGErrorBadMarkerSequence, {eQUORErrorInvalidValue, true}},
    {eGXJPEGErrorBadQuantPrecision, {eQUORErrorNotSupported, true}},
    {eGXJPEGErrorBadComponentCount, {eQUORErrorNotSupported, true}},
    {eGXJPEGErrorEmptyImage, {eQUORErrorEndOfData, true}},
    {eGXJPEGErrorInvalidArgument, {eQUORErrorInvalidArgument, false}},
    {eGXJPEGErrorInsufficientMemory, {eQUORErrorInsufficientMemory, false}},
    {eGXJPEGErrorSegmentTooLate, {eQUORErrorWriteFailed, true}},
    {eGXJPEGErrorWriteFailed, {eQUORErrorWriteFailed, true}},
    {eGXJPEGErrorReadFailed, {eQUORErrorReadFailed, true}},
    {eGXJPEGErrorSkipFailed, {eQUORErrorReadFailed, true}},
    {eGXJPEGErrorUnexpected, {eQUORErrorFailed, false}},
    {eGXJPEGErrorScanBeforeFrame, {eQUORErrorInvalidValue, true}},
    {eGXJPEGErrorScanBeforeQuantTables, {eQUORErrorInvalidValue, true}},
    {eGXJPEGErrorScanBeforeHuffmanTables, {eQUORErrorInvalidValue, true}},
    {eGXJPEGErrorBadSamplingFactors, {eQUORErrorInvalidValue, true}},
    {eGXJPEGErrorBadEntropyData, {eQUORErrorInvalidValue, true}},
    {eGXJPEGErrorUnexpectedEndOfData, {eQUORErrorEndOfData, true}},
    {eGXJPEGErrorCallbackRefused, {eQUORErrorInvalidState, true}},
    {eGXJPEGErrorInvalidTaskScheduler, {eQUORErrorNotSupported, true}},
    {eGXJPEGErrorTooManyScans, {eQUORErrorLimitExceeded, true}},
    {eGXJPEGErrorImageTooLarge, {eQUORErrorInvalidDimensions, true}},
    {eGXJPEGErrorUnsupportedMode, {eQUORErrorFailed, true}},
    {eGXJPEGErrorUnsupportedLayout, {eQUORErrorNotSupported, false}},
};

}  // namespace

JpegOutcome InterpretGXJPEGError(int32_t status) {
  const auto* const entry = std::ranges::find(kJpegStatuses, status, &JpegStatusEntry::status);
  return entry != std::end(kJpegStatuses) ? entry->outcome : JpegOutcome{eQUORErrorFailed, true};
}

}  // namespace QUOR::Impl
