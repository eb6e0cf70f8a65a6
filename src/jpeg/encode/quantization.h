#pragma once

// From a quality level to quantisation tables and sampling factors.

#include <array>
#include <cstdint>
#include <span>

#include "jpeg/encode/frame.h"

namespace GXJPEG::Impl::inline Encoding {

// Both arrays are in row-major order.
struct QuantTable {
  std::array<uint16_t, kBlockSize> quantizers;
  // With clipping, a coefficient below half its threshold is coded as zero.
  std::array<uint16_t, kBlockSize> thresholds;
};

struct Quantization {
  std::span<const QuantTable> Tables() const { return {tables, tableCount}; }
  std::span<const Component> Components() const { return {components, componentCount}; }

  QuantTable tables[kMaxComponents];
  size_t tableCount;
  Component components[kMaxComponents];
  size_t componentCount;
  bool clipping;
};

// Every quantiser of the result lies in 1 to 255. The tuned levels get tables of ones.
Quantization PrepareQuantization(const Settings& settings, const GXJPEGImageDescription& image);

}  // namespace GXJPEG::Impl::inline Encoding
