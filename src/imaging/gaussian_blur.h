#pragma once

#include <array>
#include <cstdint>

#include "imaging/resampler.h"

namespace QUOR::Impl {

struct GaussianKernel {
  static constexpr uint32_t kMaxRadius = 50;
  static constexpr int32_t kTotal = 256;

  uint32_t Size() const { return 2 * radius + 1; }

  uint32_t radius = 0;
  // The first Size() are used. None is negative, and they sum to kTotal.
  std::array<int32_t, 2 * kMaxRadius + 1> weights = {kTotal};
};

// A sigma of 0 or less gives radius 0; one that is not finite, eQUORErrorInvalidArgument.
GaussianKernel BuildGaussianKernel(float sigma);

// Blurs 8- or 16-bit samples along the rows and then down the columns, with the edges repeated.
// Filler samples are set to zero and row padding is left alone, except that a kernel of radius 0
// copies the image with both.
void GaussianBlur(const PixelLayout& layout, const uint8_t* source, uint8_t* destination,
                  float sigma, Threading threading = Threading::kPool);

}  // namespace QUOR::Impl
