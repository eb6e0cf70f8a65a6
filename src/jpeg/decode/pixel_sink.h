#pragma once

#include "jpeg/decode/color_converter.h"

namespace GXJPEG::Impl::inline Decoding {

// Throws eGXJPEGErrorInvalidArgument unless the descriptor has so many planes.
void RequirePlanes(const GXJPEGPlaneDescriptor& planes, uint32_t count);

// Puts rows of channels into the caller's planes, and touches no other byte.
class PixelSink {
 public:
  PixelSink(const GXJPEGPlaneDescriptor& planes, uint32_t channelCount);

  void Store(const ChannelRows& channels, size_t x, size_t y, size_t count) const;

 private:
  GXJPEGPlaneDescriptor planes_;
  uint32_t channelCount_;
  // If the channels fill their pixels: the kernel, and the channel at each byte of a pixel.
  decltype(Kernels::interleaveThree) interleave_ = nullptr;
  std::array<uint8_t, kMaxComponents> channelAt_ = {0, 1, 2, 3};
};

}  // namespace GXJPEG::Impl::inline Decoding
