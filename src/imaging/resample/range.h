#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "base/checked.h"

namespace QUOR::Impl {

// Consecutive rows or columns.
struct Range {
  uint32_t Count() const { return end - first; }

  // The range cut into pieces of `size`, of which the last may be shorter.
  size_t PieceCount(uint32_t size) const { return CeilDivide(Count(), size); }
  Range Piece(size_t index, uint32_t size) const {
    const auto start = static_cast<uint32_t>(first + index * size);
    return {start, start + std::min(size, end - start)};
  }

  uint32_t first = 0;
  uint32_t end = 0;  // Not included.
};

}  // namespace QUOR::Impl
