#pragma once

#include <algorithm>

#include "core/decoder.h"

namespace QUOR::Impl {

// Cuts an image into bands that fit the host's budget, and walks through them from the top.
class RowBands {
 public:
  RowBands() = default;
  // Until there is a budget, one band holds all rows. The image is not empty.
  explicit RowBands(const PixelLayout& image)
      : size_(image.size), rowBytes_(image.rowBytes), bandHeight_(image.size.height) {}

  // Answers false if not even one row fits.
  bool SetBudget(uint64_t bytes) {
    const uint64_t rows = bytes == kUnlimitedBudget ? size_.height : bytes / rowBytes_;
    if (rows == 0) return false;
    bandHeight_ = CheckedCast<uint32_t>(rows, eQUORErrorNotSupported);
    return true;
  }

  // After the last band, one without rows.
  TileInfoPair Current() const {
    return {{size_.width, std::min(bandHeight_, size_.height - nextRow_)}, {0, nextRow_}};
  }
  bool HasMore() const { return nextRow_ < size_.height; }
  void Advance() { nextRow_ += Current().size.height; }

 private:
  QUORDimension size_;
  uint64_t rowBytes_ = 0;
  uint32_t bandHeight_ = 0;
  uint32_t nextRow_ = 0;
};

}  // namespace QUOR::Impl
