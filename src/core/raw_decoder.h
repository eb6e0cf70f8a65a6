#pragma once

#include <cstring>

#include "imaging/resampler.h"

namespace QUOR::Impl {

// Serves pixels that are already in memory as if a decoder made them.
class RawDecoder final : public RowSource {
 public:
  explicit RawDecoder(const PixelView& image) : image_(image) {}

  void ReadRows(uint8_t* rows, uint32_t rowCount) override {
    // Row by row, since the host's last row need not have its padding.
    for (uint32_t i = 0; i < rowCount; ++i) {
      std::memcpy(rows + i * image_.layout.rowBytes, image_.Row(nextRow_++),
                  image_.layout.PackedRowBytes());
    }
  }

 private:
  PixelView image_;
  uint32_t nextRow_ = 0;
};

}  // namespace QUOR::Impl
