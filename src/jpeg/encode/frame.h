#pragma once

// What is settled before the first row is read: the caller's choices and the shape of the image.

#include <cstdint>
#include <span>

#include "base/checked.h"
#include "jpeg/encode/records.h"
#include "jpeg/syntax.h"

namespace GXJPEG::Impl::inline Encoding {

using QUOR::Impl::CeilDivide;

constexpr uint32_t kMaxSampling = 2;
constexpr uint32_t kMaxBlocksPerMcu = 10;  // T.81 B.2.3.

// The caller's records, with the one canonical value for each mode and method.
struct Settings {
  Settings(const GXJPEGEncodeParameters& given, GXJPEGInputKind inputKind);

  bool IsProgressive() const { return parameters.mode >= eGXJPEGModeProgressive; }
  bool IsTuned() const {
    return parameters.qualityLevel >= eGXJPEGQualityTunedLow &&
           parameters.qualityLevel <= eGXJPEGQualityTunedHigh;
  }
  bool UsesAlternateTransform() const { return options.alternateSimdPath == 1 && !IsProgressive(); }

  GXJPEGEncodeParameters parameters;
  GXJPEGEncodeOptions options;
  bool coefficientInput;
  bool writeTables;
};

struct Component {
  uint8_t horizontal = 1;  // The sampling factors: blocks across and down an MCU.
  uint8_t vertical = 1;
  uint8_t quantTable = 0;
};

// The fourth component is black ink, which carries detail as brightness does.
constexpr bool IsChrominance(uint32_t component) { return component == 1 || component == 2; }

struct Frame {
  // Checks the image and the sampling factors.
  Frame(const GXJPEGImageDescription& image, std::span<const Component> sampling);

  uint32_t McuWidth() const { return kBlockSide * maxHorizontal; }
  uint32_t McuHeight() const { return kBlockSide * maxVertical; }

  // How many pixels across and down one sample of a component stands for.
  uint32_t ColumnsPerSample(uint32_t c) const { return maxHorizontal / components[c].horizontal; }
  uint32_t RowsPerSample(uint32_t c) const { return maxVertical / components[c].vertical; }

  // Blocks are kept as an interleaved scan codes them. This is the place among an MCU row's blocks
  // of the one that lies `column` blocks across and `row` blocks down in component c.
  size_t BlockIndex(uint32_t c, uint32_t column, uint32_t row) const {
    const uint32_t across = components[c].horizontal;
    const uint32_t mcu = across == 1 ? column : column / kMaxSampling;
    return size_t{mcu} * blocksPerMcu + firstBlock[c] + row * across + (column - mcu * across);
  }

  uint32_t width;
  uint32_t height;
  GXJPEGColorFormat colorFormat;
  uint32_t componentCount;
  Component components[kMaxComponents];

  uint32_t maxHorizontal = 1;
  uint32_t maxVertical = 1;
  uint32_t mcusPerRow;
  uint32_t mcuRows;
  uint32_t blocksPerMcu = 0;
  uint8_t firstBlock[kMaxComponents] = {};
  uint8_t componentOfBlock[kMaxBlocksPerMcu] = {};
};

}  // namespace GXJPEG::Impl::inline Encoding
