#pragma once

#include <cstdint>

#include "jpeg/syntax.h"

namespace GXJPEG::Impl::inline Encoding {

// Coefficients stay column by column, as the transform leaves them. Only the mask is put in zigzag
// order: the coders walk its bits, and so never visit a zero.
struct Block {
  alignas(16) int16_t values[kBlockSize];
  uint64_t nonZero;  // Bit k stands for the coefficient that is coded k-th.
};

// Turns a row-major position into a place in Block::values, and back.
constexpr int Transposed(int position) {
  return position % kBlockSide * kBlockSide + position / kBlockSide;
}

struct ZigzagTables {
  uint8_t places[kBlockSize];  // Where in Block::values the k-th coefficient lies.
  // For each column, and each set of its eight coefficients, the same set as a zigzag mask.
  uint64_t masks[kBlockSide][256];
};

extern const ZigzagTables kZigzagTables;

// No coefficient of 8-bit samples goes far beyond 1024; a caller's are held to this.
constexpr int kMaxCoefficient = 2047;

}  // namespace GXJPEG::Impl::inline Encoding
