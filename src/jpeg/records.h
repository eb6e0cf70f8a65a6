#pragma once

// The codes and records that decoding and encoding share.

#include <cstddef>
#include <cstdint>

#include "threading/worker.h"

enum GXJPEGError : int32_t {
  eGXJPEGErrorNone = 0,
  eGXJPEGErrorBadQuantTableLength = -1,
  eGXJPEGErrorBadQuantTableId = -2,
  eGXJPEGErrorBadHuffmanTable = -3,
  eGXJPEGErrorBadScanHeader = -4,
  eGXJPEGErrorBlockDecodeFailed = -5,
  eGXJPEGErrorBadFrameHeader = -6,
  eGXJPEGErrorBadMarkerSequence = -7,
  eGXJPEGErrorBadQuantPrecision = -8,
  eGXJPEGErrorBadComponentCount = -9,
  eGXJPEGErrorEmptyImage = -11,
  eGXJPEGErrorInvalidArgument = -102,
  eGXJPEGErrorInsufficientMemory = -103,
  eGXJPEGErrorSegmentTooLate = -104,
  eGXJPEGErrorWriteFailed = -105,
  eGXJPEGErrorReadFailed = -106,
  eGXJPEGErrorSkipFailed = -107,
  eGXJPEGErrorUnexpected = -108,
  eGXJPEGErrorScanBeforeFrame = -109,
  eGXJPEGErrorScanBeforeQuantTables = -110,
  eGXJPEGErrorScanBeforeHuffmanTables = -111,
  eGXJPEGErrorBadSamplingFactors = -112,
  eGXJPEGErrorBadEntropyData = -300,
  eGXJPEGErrorUnexpectedEndOfData = -301,
  eGXJPEGErrorCallbackRefused = -350,
  eGXJPEGErrorInvalidTaskScheduler = -353,
  eGXJPEGErrorTooManyScans = -601,
  eGXJPEGErrorImageTooLarge = -602,
  eGXJPEGErrorUnsupportedMode = -603,
  eGXJPEGErrorUnsupportedLayout = -604,
};

enum GXJPEGColorFormat : uint32_t {
  eGXJPEGColorAutomatic = 0,
  eGXJPEGColorRGB = 1,
  eGXJPEGColorGrey = 2,
  eGXJPEGColorCMYK = 4,
  eGXJPEGColorUnconverted = 5,   // Three components as they are stored.
  eGXJPEGColorOpaqueRGB = 6,     // 255, then red, green and blue.
  eGXJPEGColorNative = 7,        // Every component as it is stored.
  eGXJPEGColorInvertedCMYK = 8,  // Encoder input only.
};

// What eGXJPEGColorAutomatic stands for.
constexpr GXJPEGColorFormat GXJPEGDefaultColorFormat(uint32_t componentCount) {
  if (componentCount == 1) return eGXJPEGColorGrey;
  return componentCount == 4 ? eGXJPEGColorCMYK : eGXJPEGColorRGB;
}

enum GXJPEGFrameType : uint32_t {
  eGXJPEGFrameNone = 0,
  eGXJPEGFrameBaseline = 1,
  eGXJPEGFrameExtended = 2,
  eGXJPEGFrameProgressive = 3,
};

enum GXJPEGAllocationKind : uint32_t { eGXJPEGAllocateObject = 0, eGXJPEGAllocateArray = 1 };

// Called from any thread. Blocks must be aligned to 16 bytes.
struct GXJPEGAllocatorHooks {
  void* context;
  void* (*alloc)(void* context, uint64_t size, uint32_t kind);
  void (*free)(void* context, void* block, uint32_t kind);
};

// A task's status is a GXJPEGError.
using GXJPEGTask = GXThreading::WorkerTask;
using GXJPEGTaskScheduler = GXThreading::WorkerFunctionTable;

struct GXJPEGImageDescription {
  bool operator==(const GXJPEGImageDescription&) const = default;

  uint16_t width;
  uint16_t height;
  uint8_t componentCount;
  GXJPEGColorFormat colorFormat;
};

// Sample (x, y) of channel c is at planes[c] + x * columnStride + y * rowStride.
struct GXJPEGPlaneDescriptor {
  uint8_t* planes[4];
  uint32_t columnStride;
  int64_t rowStride;
  uint8_t planeCount;
};

// The three records below are handed to hosts and taken back from them, so their bytes are fixed.

struct GXJPEGQuantizationInfo {
  uint16_t tables[4][64];  // In zigzag order.
  uint8_t horizontalSampling[4];
  uint8_t verticalSampling[4];
  uint8_t tableSelector[4];
  uint8_t componentCount;
  uint8_t unused;
};

// The DC or the AC tables, in a slot for each component of the first scan.
struct GXJPEGHuffmanInfo {
  uint8_t codeCounts[4][16];
  uint8_t symbols[4][256];
  uint8_t firstSlotWithTable[4];
  uint8_t slotCount;
};

struct GXJPEGTableInfo {
  GXJPEGQuantizationInfo quantization;
  GXJPEGHuffmanInfo dc;
  GXJPEGHuffmanInfo ac;
  GXJPEGFrameType frameType;
};

static_assert(offsetof(GXJPEGTableInfo, dc) == 526 && offsetof(GXJPEGTableInfo, ac) == 1619 &&
              sizeof(GXJPEGTableInfo) == 2716);
