#pragma once

// Takes the caller's pixels a tile at a time: parts the channels, fills the MCUs that reach beyond
// the image, and averages for subsampled components. The colour transform itself is left to the
// kernel that loads the blocks.

#include <cstdint>

#include "jpeg/encode/frame.h"
#include "jpeg/encode/kernels.h"

namespace GXJPEG::Impl::inline Encoding {

// One MCU row of the caller's input.
struct Band {
  GXJPEGPlaneDescriptor planes;  // At its first row.
  uint32_t mcuRow;
};

// The fast transform estimates its Huffman tables from every tenth MCU column.
constexpr uint32_t kSampleStep = 10;

class ColorConverter {
 public:
  ColorConverter(const Frame& frame, const Kernels& kernels) : frame_(frame), kernels_(kernels) {}

  // Each takes `count` MCUs, no more than fill a tile: neighbours, or kSampleStep apart.
  void ConvertBand(const Band& band, uint32_t firstMcu, uint32_t count);
  void ConvertSampledBand(const Band& band, uint32_t firstMcu, uint32_t count);

  // One row of blocks of a component; valid until the next call.
  SampleRows Samples(uint32_t component, uint32_t blockRow);

 private:
  struct Tile {
    uint8_t channels[kMaxComponents][kMaxSampling * kBlockSide][kTileStride];
  };

  void Begin(uint32_t mcuCount, bool sampled);
  void Fetch(const Band& band, uint32_t imageColumn, uint32_t columns, uint32_t tileColumn);
  void PadRow(uint8_t* row, uint32_t valid, uint32_t columns) const;
  void Reduce(uint32_t channel, uint32_t across, uint32_t down);

  const Frame& frame_;
  const Kernels& kernels_;
  uint32_t columns_ = 0;
  int averageBias_ = 0;
  bool repeatsLastBlock_ = false;
  Tile full_ = {};
  Tile reduced_ = {};
  // By how much each channel of reduced_ was shrunk; 0 while it is stale.
  struct Reduction {
    uint32_t across = 0;
    uint32_t down = 0;
  } reductions_[kMaxComponents];
};

}  // namespace GXJPEG::Impl::inline Encoding
