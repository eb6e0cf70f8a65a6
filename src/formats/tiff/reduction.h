/*
 * Turns a direct-decode setting into a fraction and scales lengths by it; the default of 1/1
 * leaves them unchanged.
 */
#pragma once

#include "base/exception.h"
#include "quor/jpeg.h"
#include "quor/types.h"

namespace QUOR::Impl::Tiff {

// The scale at which JPEG tiles are decoded.
struct Reduction {
  static Reduction Of(uint8_t directDecode) {
    switch (directDecode) {
      case eQUORDirectDecodeOff:
        return {};
      case eQUORDirectDecodeHalf:
      case eQUORDirectDecodeQuarter:
      case eQUORDirectDecodeEighth:
        // The setting's own value serves as the divisor.
        return {1, directDecode};
      case eQUORDirectDecodeThreeQuarters:
        return {3, 4};
      default:
        ThrowQUORError(eQUORErrorFailed);
    }
  }

  uint32_t Apply(uint32_t length) const {
    // The product is taken in 64 bits and the result rounded down: 1001 at 3/4 gives 750.
    return static_cast<uint32_t>(uint64_t{length} * numerator / denominator);
  }
  QUORDimension Apply(QUORDimension size) const { return {Apply(size.width), Apply(size.height)}; }

  uint16_t numerator = 1;
  uint16_t denominator = 1;
};

}  // namespace QUOR::Impl::Tiff
