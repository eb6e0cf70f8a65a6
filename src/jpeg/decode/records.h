#pragma once

// The records that cross the engine's interface on the decoding side.

#include <cstdint>

#include "jpeg/records.h"
#include "jpeg/syntax.h"

// Called only on the thread that calls the engine, which reads ahead of what it decodes.
struct GXJPEGInputCallbacks {
  void* context;
  bool (*skip)(void* context, uint32_t count);  // Never called.
  // Reads up to `count` bytes and stores their number in `got`. The data ends with a call that
  // delivers nothing or answers false; the bytes of that call still count.
  bool (*read)(void* context, uint8_t* buffer, uint32_t count, uint32_t* got);
  void (*release)(void* context);  // Never called.
};

// The bytes must outlive the decoder.
struct GXJPEGMemoryBuffer {
  const uint8_t* data;
  uint32_t size;
};

// Divisors 1 and 1 give the frame's size. 8 and 8 give one pixel for each block, over whole MCUs.
// Any others resample the frame, always in its default colour format, to a smaller size: its side
// over the divisor or, where that is 0, the target's side.
struct GXJPEGDecodeParameters {
  uint16_t horizontalDivisor;
  uint16_t verticalDivisor;
  uint16_t targetWidth;
  uint16_t targetHeight;
  const GXJPEGInputCallbacks* tablesSource;  // DQT and DHT segments, read during creation; or null.
};

// The reduced modes need divisors of 1 and a frame that GXJPEGDecoderCanDecodeDirect accepts. They
// still speak of the full size: the description and the bands are the frame's, and the engine takes
// a half, a quarter or three quarters of every side, and of the row stride, rounding down.
enum GXJPEGDecodeMode : uint32_t {
  eGXJPEGDecodePixels = 0,
  // Quantised 16-bit coefficients, laid out as GXJPEGInputKind describes; spare slots are cleared.
  eGXJPEGDecodeCoefficients = 1,
  eGXJPEGDecodeRefused = 2,
  eGXJPEGDecodeHalf = 3,
  eGXJPEGDecodeQuarter = 4,
  eGXJPEGDecodeEighth = 5,  // The same as pixels: it is the divisors that reduce.
  eGXJPEGDecodeThreeQuarters = 6,
};

// How a component of half the horizontal resolution is widened. All other factors replicate.
enum GXJPEGUpsamplingFilter : uint32_t {
  eGXJPEGUpsampleReplicate = 0,
  eGXJPEGUpsampleLinear = 211,
  eGXJPEGUpsampleSmooth = 212,
};

// Hears of damage that decoding can get past, and answers whether it should. It may be called from
// a task, but never twice at once.
struct GXJPEGWarningCallback {
  void* context;
  bool (*onWarning)(void* context, int32_t code, const void* state);
};

struct GXJPEGSegmentRequest {
  uint8_t* buffer;
  uint16_t length;
  uint8_t index;
};

// For each APPn segment, also between scans, `want` may store in the request a buffer of `length`
// bytes, which stays the caller's. The engine fills it and calls `deliver`. `index` is the n.
struct GXJPEGMarkerCallbacks {
  void* context;
  void (*want)(void* context, uint8_t index, uint16_t length, GXJPEGSegmentRequest* request);
  void (*deliver)(void* context, uint8_t index, uint32_t length, uint8_t* data, uint8_t wasRead);
};

struct GXJPEGDecodeOptions {
  uint32_t threadCount;  // How many threads work together, the caller's included; 0 counts as 1.
  uint8_t simdEnabled;   // 0 selects the scalar rounding of colours and exact resampling ratios.
  GXJPEGTaskScheduler scheduler;  // Must be set before anything is decoded.
  uint8_t alternateSimdPath;      // 1 selects the transform whose second pass is in 16 bits.
  uint8_t reserved;               // Must not be 1.
  uint8_t parallelHuffman;        // Decodes MCU rows side by side if each ends with a restart.
  // Keeps a progressive frame's coefficients in the caller's own buffer, if that is interleaved and
  // takes the full size. With N components, a width of W, and P pixels in whole MCUs, the buffer
  // must hold 2 x N x (8 x W + P) bytes from planes[0] on.
  uint8_t inPlaceProgressive;
};

struct GXJPEGBandRectangle {
  uint16_t top;
  uint16_t left;
  uint16_t rows;
  uint16_t width;
};
