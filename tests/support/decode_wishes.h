#pragma once

#include "support/host.h"

namespace QUOR::Test {

// The common decode options as a value that can stand in a table, and serve as a Configure.
struct DecodeWishes {
  static constexpr uint32_t kAlpha = 0x80;

  void operator()(DecodeOptions* options) const {
    Check(QUORDecodeOptionsSetBitDepth(options, depth));
    Check(QUORDecodeOptionsSetPalette(options, palette));
    Check(QUORDecodeOptionsSetColorSpace(options, color));
    Check(QUORDecodeOptionsSetPackingType(options, packing));
    Check(QUORDecodeOptionsSetImageOrientation(options, orientation));
    if (transparency != eQUORTransparencyOptionNative) {
      // Only as many bits count as a sample has.
      Check(QUORDecodeOptionsSetTransparency(options, transparency, 0x1200 | kAlpha));
    }
  }

  uint32_t depth = eQUORBitDepthOptionNative;
  uint32_t palette = eQUORPaletteOptionIndices;
  uint32_t color = eQUORColorSpaceOptionNative;
  uint32_t transparency = eQUORTransparencyOptionNative;
  uint32_t packing = eQUORPackingInterleaved;
  uint32_t orientation = eQUOROrientationNone;
};

constexpr DecodeWishes kWithColors = {.palette = eQUORPaletteOptionColors};
constexpr DecodeWishes kWithoutAlpha = {.transparency = eQUORTransparencyOptionDropAlpha};
constexpr DecodeWishes kWithAddedAlpha = {.transparency = eQUORTransparencyOptionAddAlpha};
constexpr DecodeWishes kInPlanes = {.packing = eQUORPackingPlanar};

}  // namespace QUOR::Test
