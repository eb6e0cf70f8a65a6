/*
 * Writes channel rows into the caller's planes. The constructor decides once whether a vector
 * kernel can interleave whole pixels; otherwise each channel is copied by itself.
 */
#include "jpeg/decode/pixel_sink.h"

#include <algorithm>
#include <cstring>

#include "jpeg/exception.h"

namespace GXJPEG::Impl::inline Decoding {

void RequirePlanes(const GXJPEGPlaneDescriptor& planes, uint32_t count) {
  // The plane count is tested first, so the search for null stays within the planes given.
  Require(
      planes.planeCount >= count && std::count(planes.planes, planes.planes + count, nullptr) == 0,
      eGXJPEGErrorInvalidArgument);
}

PixelSink::PixelSink(const GXJPEGPlaneDescriptor& planes, uint32_t channelCount)
    : planes_(planes), channelCount_(channelCount) {
  if (channelCount < 3 || planes.columnStride != channelCount) return;
  const auto address = [&](uint8_t c) { return reinterpret_cast<uintptr_t>(planes.planes[c]); };
  const std::span order(channelAt_.data(), channelCount);
  // Sorting by address finds the byte order: with blue at p, green at p + 1 and red at p + 2,
  // channels 0, 1, 2 give the order 2, 1, 0.
  std::ranges::partial_sort(order, order.end(), {}, address);
  for (uint32_t i = 1; i < channelCount; ++i) {
    if (address(order[i]) != address(order[0]) + i) return;
  }
  interleave_ =
      channelCount == 3 ? SelectKernels().interleaveThree : SelectKernels().interleaveFour;
}

void PixelSink::Store(const ChannelRows& channels, size_t x, size_t y, size_t count) const {
  const size_t step = planes_.columnStride;
  const ptrdiff_t offset =
      static_cast<ptrdiff_t>(y) * planes_.rowStride + static_cast<ptrdiff_t>(x * step);
  if (interleave_ != nullptr) {
    // For three channels the last entry keeps its initial 3, and the kernel ignores it.
    const uint8_t* const ordered[] = {channels[channelAt_[0]], channels[channelAt_[1]],
                                      channels[channelAt_[2]], channels[channelAt_[3]]};
    return interleave_(ordered, planes_.planes[channelAt_[0]] + offset, count);
  }
  for (uint32_t c = 0; c < channelCount_; ++c) {
    const uint8_t* const in = channels[c];
    uint8_t* const out = planes_.planes[c] + offset;
    if (step == 1) {
      std::memcpy(out, in, count);
    } else {
      // Writes only every step-th byte, leaving those between as they were.
      for (size_t i = 0; i < count; ++i) out[i * step] = in[i];
    }
  }
}

}  // namespace GXJPEG::Impl::inline Decoding
