#pragma once

// The records that cross the engine's interface on the encoding side.

#include <cstddef>
#include <cstdint>

#include "jpeg/records.h"

// Every number from the coarsest level to the finest is a built-in level.
enum GXJPEGQualityLevel : uint32_t {
  eGXJPEGQualityCoarsest = 0,
  eGXJPEGQualityDefault = 8,
  eGXJPEGQualityFinest = 12,
  eGXJPEGQualityCustom = 101,
  // Tables measured from the image. They need the single-thread method or a progressive mode.
  eGXJPEGQualityTunedLow = 401,
  eGXJPEGQualityTunedMedium = 402,
  eGXJPEGQualityTunedHigh = 403,
  eGXJPEGQualityScaled = 501,
};

// An unknown mode means the default. A progressive mode overrides the method.
enum GXJPEGEncodeMode : uint32_t {
  eGXJPEGModeDefault = 0,  // Baseline.
  eGXJPEGModeBaseline = 1,
  eGXJPEGModeExtended = 2,
  eGXJPEGModeProgressive = 3,  // Two bands.
  eGXJPEGModeProgressiveTwoBands = 4,
  eGXJPEGModeProgressiveRefinedOnce = 5,
  eGXJPEGModeProgressiveFourBands = 6,
  eGXJPEGModeProgressiveRefinedTwice = 7,
};

// An unknown method means the default.
enum GXJPEGEncodeMethod : uint32_t {
  eGXJPEGMethodDefault = 0,        // The fast transform.
  eGXJPEGMethodFastTransform = 1,  // Huffman tables from a tenth of the image.
  eGXJPEGMethodSingleThread = 2,   // Optimal Huffman tables; holds the whole image.
  eGXJPEGMethodBandTasks = 3,      // Built-in Huffman tables.
  eGXJPEGMethodClientTables = 4,   // The caller's Huffman tables; baseline only.
};

// Coefficients are quantised 16-bit values, each block in row-major order. They need the custom
// level, the client-table method and eGXJPEGModeBaseline.
//
// Every plane of coefficients has maxH x maxV block slots for each MCU, of which a component uses
// the first H x V, row by row. MCUs follow each other, and MCU rows lie 8 x maxV row strides apart:
// without padding the row stride is two bytes for each column of the width rounded up to MCUs.
enum GXJPEGInputKind : uint32_t {
  eGXJPEGInputPixels = 0,
  eGXJPEGInputCoefficientsWithoutTables = 1,  // The stream has no DQT, DHT or APP14.
  eGXJPEGInputCoefficients = 2,
};

// How eGXJPEGQualityScaled makes its tables from the built-in base tables.
struct GXJPEGScaleInfo {
  float scale;
  float pullFactor;       // Shrinks the quantisers that lie above their built-in targets.
  uint32_t tableVariant;  // Bits 1 to 3 choose the luminance base, bits 4 and 5 the chrominance.
  uint16_t maxQuantizer;
  uint8_t horizontalSampling[4];
  uint8_t verticalSampling[4];
};

struct GXJPEGEncodeParameters {
  GXJPEGQualityLevel qualityLevel;
  GXJPEGQuantizationInfo custom;  // For eGXJPEGQualityCustom. Component c gets table number c.
  GXJPEGScaleInfo scaled;         // For eGXJPEGQualityScaled.
  // For the client-table method. Component c is coded with table number firstSlotWithTable[c], 0
  // or 1; table number t, if below slotCount, is read from slot firstSlotWithTable[t].
  GXJPEGHuffmanInfo dc;
  GXJPEGHuffmanInfo ac;
  GXJPEGEncodeMode mode;
  GXJPEGEncodeMethod method;
};

static_assert(offsetof(GXJPEGEncodeParameters, scaled) == 532 &&
              offsetof(GXJPEGEncodeParameters, dc) == 556 &&
              offsetof(GXJPEGEncodeParameters, ac) == 1649 &&
              sizeof(GXJPEGEncodeParameters) == 2752);

struct GXJPEGEncodeOptions {
  uint32_t threadCount;  // How many tasks run together; 0 counts as 1.
  uint8_t simdEnabled;
  GXJPEGTaskScheduler scheduler;  // Only the single-thread method and progressive modes do without.
  uint8_t alternateSimdPath;      // 1 selects the transform in 16-bit arithmetic.
  uint8_t reserved;               // Must not be 1.
  uint8_t useClipping;            // Codes coefficients below their thresholds as zero.
  uint32_t unused;
};

// Called only on the thread that calls the engine.
struct GXJPEGOutputCallbacks {
  void* context;
  // Answers whether it took every byte. The engine passes null for `written`.
  bool (*write)(void* context, const uint8_t* data, uint32_t count, uint32_t* written);
  void (*flush)(void* context);  // Optional; called once, when the stream is complete.
};

struct GXJPEGApplicationData {
  const uint8_t* data;
  uint16_t length;  // At most kGXJPEGMaxApplicationBytes.
  uint8_t index;    // The n of APPn.
};

// A segment's 16-bit length counts its own two bytes.
constexpr size_t kGXJPEGMaxApplicationBytes = 65533;

struct GXJPEGBandPosition {
  uint16_t firstRow;
  uint16_t orderCheck;  // Unless 0, firstRow must be the next row of the image.
  uint16_t rowCount;    // Rounded up to whole MCUs for coefficient input.
  uint16_t rowLength;   // At most the image's width; it is only checked.
};
