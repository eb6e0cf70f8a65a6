#include "formats/raw/raw_encoder.h"

#include <algorithm>

#include "imaging/gaussian_blur.h"

namespace QUOR::Impl {

void RawEncoder::SetCommonColorBitDepth(uint32_t bitDepth) {
  Require(bitDepth == 8 || bitDepth == 16, eQUORErrorInvalidArgument);
  bitDepth_ = bitDepth;
}

void RawEncoder::SetTransparencyType(QUORTransparencyType type) {
  if (type == eQUORTransparencyAlpha) alpha_ = AlphaFiltering::kOnWhite;
}

void RawEncoder::SetPixelPartInfo(uint32_t part, const PixelPartInfo& info) {
  Require(part == 0 && info.componentCount >= 1 && info.componentCount <= 4,
          eQUORErrorInvalidArgument);
  hostLayout_ = HostLayout(info);
}

void RawEncoder::WritePixelPartBuffers(SourceBuffers buffers) {
  Require(!IsEmpty(size_), eQUORErrorFailed);
  const PixelView image = {hostLayout_.Resolve(size_, hostLayout_.componentCount, bitDepth_),
                           buffers[0]};
  Require(image.layout.bitsPerPixel % bitDepth_ == 0, eQUORErrorInvalidArgument);

  if (targetSize_.method == eQUORResamplingNone) {
    BlurAndWrite(image, *hostLayout_.totalBytes);
  } else {
    const PixelLayout target = image.layout.Resized(targetSize_.size);
    Buffer<uint8_t> resampled(target.TotalBytes());
    ResampleImage(image, target, resampled.data(), targetSize_.method, alpha_);
    BlurAndWrite({target, resampled.data()}, target.TotalBytes());
  }
  stream_.Flush();
}

void RawEncoder::BlurAndWrite(const PixelView& image, uint64_t heldBytes) {
  const uint64_t bytes = image.layout.TotalBytes();
  if (options_.blurMethod == eQUORBlurNone) {
    // The host need not have the last row's padding; where it has not, the file has zeros.
    const uint64_t held = std::min(bytes, heldBytes);
    stream_.Write(image.pixels, held);
    const Bytes padding(bytes - held);
    return stream_.Write(padding.data(), padding.size());
  }

  // Zeroed for the sake of the row padding, which the blur leaves alone.
  auto blurred = Buffer<uint8_t>::Zeroed(bytes);
  // After a method that keeps to the calling thread, so does the blur.
  GaussianBlur(image.layout, image.pixels, blurred.data(), options_.blurAmount,
               ThreadingOf(targetSize_.method));
  stream_.Write(blurred.data(), bytes);
}

}  // namespace QUOR::Impl
