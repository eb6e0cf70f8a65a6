#pragma once

// What the marker segments say, as plain data that has been checked once.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "jpeg/huffman.h"
#include "jpeg/records.h"
#include "jpeg/syntax.h"

namespace GXJPEG::Impl::inline Decoding {

constexpr int kMaxSampling = 4;
constexpr int kMaxValueBits = 15;
// The only one whose pixels are decoded.
constexpr int kPixelPrecision = 8;

// Quantised coefficients in row-major order.
struct Block {
  int16_t values[kBlockSize];
};

// In memory an MCU row holds one component after the other, each as `v` lines of blocks.
struct Component {
  uint8_t id = 0;
  uint8_t h = 0;
  uint8_t v = 0;
  uint8_t quantTable = 0;
  uint32_t firstBlock = 0;
  uint32_t blocksPerLine = 0;
};

struct Frame {
  std::span<const Component> Components() const { return {components.data(), componentCount}; }
  bool IsProgressive() const { return type == eGXJPEGFrameProgressive; }
  uint32_t McuWidth() const { return kBlockSide * maxH; }
  uint32_t McuHeight() const { return kBlockSide * maxV; }

  GXJPEGFrameType type = eGXJPEGFrameNone;
  uint8_t precision = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t componentCount = 0;
  std::array<Component, kMaxComponents> components;
  uint32_t maxH = 1;
  uint32_t maxV = 1;
  uint32_t mcusAcross = 0;
  uint32_t mcusDown = 0;
  uint32_t blocksPerMcuRow = 0;
};

struct ScanComponent {
  uint8_t index = 0;  // In the frame.
  uint8_t dcTable = 0;
  uint8_t acTable = 0;
};

struct Scan {
  std::span<const ScanComponent> Components() const { return {components.data(), componentCount}; }

  uint32_t componentCount = 0;
  std::array<ScanComponent, kMaxComponents> components;
  uint32_t ss = 0;  // The first and the last zigzag position of a progressive scan.
  uint32_t se = 0;
  uint32_t ah = 0;  // Not 0 in a refinement.
  uint32_t al = 0;  // The lowest bit that is coded.
};

using QuantTable = std::array<uint16_t, kBlockSize>;  // In zigzag order.

// What may change from scan to scan.
struct Tables {
  std::array<std::optional<QuantTable>, kTablesPerClass> quant;
  std::array<HuffmanTable, kTablesPerClass> dc;
  std::array<HuffmanTable, kTablesPerClass> ac;
  bool hasHuffman = false;
  int valueBits = 0;  // The most that any Huffman symbol has asked for.
  uint32_t restartInterval = 0;
};

struct Header {
  Frame frame;
  Scan scan;
  Tables tables;
  ColorTransform transform = ColorTransform::kUnknown;
  // For each component, the table that was in force at its first scan. A later DQT may give the
  // same number to the table of another.
  std::array<std::optional<QuantTable>, kMaxComponents> quantizers;
};

}  // namespace GXJPEG::Impl::inline Decoding
