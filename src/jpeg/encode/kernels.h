#pragma once

// The inner loops, compiled once for SSE2 and once for AVX2 with the same results.

#include <cstddef>
#include <cstdint>

#include "jpeg/encode/block.h"
#include "jpeg/encode/quantizer.h"
#include "jpeg/encode/token.h"

namespace GXJPEG::Impl::inline Encoding {

// Kernels work in whole vectors, so they may run this far past the end of a scratch buffer's data.
constexpr size_t kVectorSlack = 32;

// Pixels are taken a tile at a time, so that every stage finds its input in the first cache.
constexpr uint32_t kTileWidth = 256;
constexpr size_t kTileStride = kTileWidth + kVectorSlack;

enum class SampleRule { kLevelShift, kY, kCb, kCr };

// Eight rows of 8-bit channels, kTileStride apart, and how one component is made from them.
struct SampleRows {
  const uint8_t* channels[3];  // Red, green and blue; the level shift reads only the first.
  SampleRule rule;
  bool inverted;  // Each value stands for 255 minus itself.
};

// Where a row of blocks goes. An odd count is rounded up, so there must be room for one more.
struct BlockRow {
  Block* first;
  size_t count;
  size_t secondOffset;  // From the first block of each pair to the second.
  size_t pairStride;
};

// What turns the blocks of an interleaved sequential scan into tokens.
struct SequentialScanState {
  uint32_t blocksPerMcu;
  uint8_t componentOfBlock[kMaxBlocksPerMcu];
  Token dcAlphabet[kMaxComponents];
  Token acAlphabet[kMaxComponents];
  int predictors[kMaxComponents];
};

// The last `count` bits of `bits`, fewer than eight, are still to be written.
struct PendingBits {
  uint64_t bits = 0;
  uint32_t count = 0;
};

// A token is at most 27 bits.
constexpr size_t kMaxBytesPerToken = 4;
constexpr size_t kMaxTokensPerPut = 1024;

struct Kernels {
  // Packs `count` bytes that lie `stride` apart. It reads and writes no more than `available`.
  void (*gather)(const uint8_t* from, size_t stride, size_t count, size_t available, uint8_t* to);
  // Makes `count` values (sum of a 2 x 2 square + bias) / 4.
  void (*average)(const uint8_t* upper, const uint8_t* lower, size_t count, int bias, uint8_t* to);

  using Transform = void(const SampleRows&, const Quantizer&, const BlockRow&);
  Transform* forwardDCTQuantize;
  Transform* forwardDCTQuantizeAlternate;

  // Makes at most one token for each coefficient, and answers with the end of them.
  Token* (*encodeBlocks)(const Block* blocks, size_t mcuCount, SequentialScanState&, Token* out);
  // Writes the whole bytes, stuffed, of up to kMaxTokensPerPut tokens, and answers with their end.
  uint8_t* (*putTokens)(const Token* tokens, size_t count, const Code* codes, PendingBits&,
                        uint8_t* out);
};

extern const Kernels kSse2Kernels;
extern const Kernels kAvx2Kernels;

const Kernels& SelectKernels(const GXJPEGEncodeOptions& options);

// The rest is not worth a second instance.

// Quantises a block that was transformed with the identity.
void Requantize(Block& block, const Quantizer& quantizer);

// Takes 64 row-major 16-bit values. Answers false if one lies beyond kMaxCoefficient.
bool ImportCoefficients(const uint8_t* from, Block& block);

// The zigzag mask of the coefficients whose magnitude is `least` or more.
uint64_t MaskOfAtLeast(const Block& block, int least);

}  // namespace GXJPEG::Impl::inline Encoding
