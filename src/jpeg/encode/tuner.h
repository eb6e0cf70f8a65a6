#pragma once

// Chooses a quantisation table for each component from the spread of its coefficients.

#include <array>
#include <cstdint>

#include "jpeg/allocator.h"
#include "jpeg/encode/block.h"
#include "jpeg/encode/quantization.h"

namespace GXJPEG::Impl::inline Encoding {

class RORADirevize : public JPEGAllocator {
 public:
  // How many blocks have each magnitude at one position.
  static constexpr int kBinCount = 2048;
  struct Histogram : std::array<uint32_t, kBinCount> {
    // Keeps the busy first bins of a block's 64 histograms out of one cache set.
    uint32_t padding[16];
  };

  explicit RORADirevize(size_t tableCount);

  // Takes a block that is transformed but not quantised.
  void AddBlock(const Block& block, size_t table);
  // Replaces the quantisers of every table.
  void Optimize(GXJPEGQualityLevel level, Quantization& quantization) const;

 private:
  Array<Histogram> histograms_;  // For each table, in the order of Block::values.
  double gains_[kBlockSize];
};

}  // namespace GXJPEG::Impl::inline Encoding
