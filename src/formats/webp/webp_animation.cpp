/*
 * Draws the frames of an animation onto one kept canvas. The constructor fills tables that run
 * parallel by frame number, among them the key frame from which each frame can be built. Compose
 * then decodes just what lies between the canvas and the frame asked for, guided by
 * `composedEnd_`, which moves on only after a frame is drawn.
 */
#include "formats/webp/webp_animation.h"

#include <algorithm>

namespace QUOR::Impl {

WebPAnimation::WebPAnimation(const WebPContainer& container) : canvasSize_(container.CanvasSize()) {
  BuildFrameTable(container);
}

void WebPAnimation::BuildFrameTable(const WebPContainer& container) {
  constexpr int kMillisecondsPerDelay = 10;
  Require(container.FrameCount() > 0, eQUORErrorFailed);
  for (uint32_t index = 0; index < container.FrameCount(); ++index) {
    const WebPFrame& frame = frames_.emplace_back(container.Frame(index));
    // The frame must already be in `frames_`, as the test reads it there. Key frames 0 and 3 of
    // five give 0, 0, 0, 3, 3.
    keyFrames_.push_back(IsKeyFrame(index) ? index : keyFrames_.back());
    // Rounded down, but at least 1: 45 ms gives 4, and 0 ms gives 1.
    delays_.push_back(std::max(1, frame.duration / kMillisecondsPerDelay));
    disposals_.push_back(frame.disposes);
  }
}

bool WebPAnimation::IsKeyFrame(uint32_t index) const {
  if (index == 0) return true;
  const WebPFrame& frame = frames_[index];
  const WebPFrame& previous = frames_[index - 1];
  const bool hidesAll = frame.area.size == canvasSize_ && !(frame.hasAlpha && frame.blends);
  // A disposed key frame leaves an empty canvas even if it is small, since nothing was showing
  // outside its area.
  const bool nothingIsLeft = previous.disposes && (previous.area.size == canvasSize_ ||
                                                   keyFrames_[index - 1] == index - 1);
  return hidesAll || nothingIsLeft;
}

const FrameCompositor& WebPAnimation::Compose(uint32_t index) {
  Require(index < frames_.size(), eQUORErrorInvalidArgument);
  if (!canvas_) canvas_.emplace(canvasSize_);

  // The canvas helps if it has the key frame and is not past `index`. With key frame 3 and `index`
  // 5, an end of 4 or 5 goes on from there, 6 decodes nothing, and 3 or 7 starts again at 3.
  const bool isOnTheWay = composedEnd_ > keyFrames_[index] && composedEnd_ <= index + 1;
  for (uint32_t next = isOnTheWay ? composedEnd_ : keyFrames_[index]; next <= index; ++next) {
    AddToCanvas(next);
  }
  return *canvas_;
}

void WebPAnimation::AddToCanvas(uint32_t index) {
  const WebPFrame& frame = frames_[index];
  // Only this can fail, and it leaves the canvas as it was.
  const uint8_t* pixels = DecodeFrame(frame);
  if (keyFrames_[index] == index) {
    canvas_->PlaceFrame(pixels, frame.area);
  } else {
    canvas_->ComposeFrame(pixels, frame.area, frame.blends);
  }
  if (frame.disposes) canvas_->DisposeLater(frame.area);
  composedEnd_ = index + 1;
}

const uint8_t* WebPAnimation::DecodeFrame(const WebPFrame& frame) {
  const PixelLayout layout = PixelLayout::Packed(frame.area.size, FrameCompositor::kPixelBytes);
  if (framePixels_.size() < layout.TotalBytes())
    framePixels_ = Buffer<uint8_t>(layout.TotalBytes());
  const uint8_t* pixels =
      WebPDecodeRGBAInto(frame.bitstream.data(), frame.bitstream.size(), framePixels_.data(),
                         framePixels_.size(), static_cast<int>(layout.rowBytes));
  Require(pixels != nullptr, eQUORErrorFailed);
  return pixels;
}

}  // namespace QUOR::Impl
