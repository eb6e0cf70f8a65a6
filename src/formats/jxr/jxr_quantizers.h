#pragma once

#include <array>
#include <cstdint>

namespace QUOR::Impl {

// Quantiser indices: Y, U and V, then the same of the high-pass band. jxrlib takes a 0 to mean the
// same as Y, and a Y of 1 is lossless.
using JXRQuantizers = std::array<uint8_t, 6>;

// For a quality from 1 to 255 and a depth of 8 or 16.
JXRQuantizers QuantizersFor(uint8_t quality, uint32_t bitDepth, bool isSubsampled);

}  // namespace QUOR::Impl
