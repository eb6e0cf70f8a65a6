#pragma once

// The inner loops of decoding, compiled once for SSE2 and once for AVX2. Both give the same bits.

#include "jpeg/decode/idct.h"
#include "jpeg/decode/scan_state.h"

namespace GXJPEG::Impl::inline Decoding {

// The entries that a kernel may read or write beyond the end of one of our own rows.
constexpr size_t kRowPadding = 32;

struct Kernels {
  BlockDecoder decodeSequential;
  BlockDecoder decodeDc;
  BlockDecoder refineDc;
  BlockDecoder decodeAc;
  BlockDecoder refineAc;

  InverseDct idct;
  InverseDct alternateIdct;

  void (*repeatTwice)(const Sample* in, Sample* out, size_t count);
  void (*toLevels)(const Sample* in, uint8_t* out, size_t count, int rounding);
  void (*yCbCrToRgb)(const Sample* const* in, uint8_t* const* out, size_t count);
  void (*interleaveThree)(const uint8_t* const* in, uint8_t* out, size_t count);
  void (*interleaveFour)(const uint8_t* const* in, uint8_t* out, size_t count);
};

extern const Kernels kSse2Kernels;
extern const Kernels kAvx2Kernels;

// Those that suit this processor.
const Kernels& SelectKernels();

}  // namespace GXJPEG::Impl::inline Decoding
