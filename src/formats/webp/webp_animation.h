#pragma once

#include <optional>

#include "formats/webp/webp_container.h"

namespace QUOR::Impl {

// Composes any frame of an animation. The canvas is kept, so the next frame costs one decode; a
// step backwards starts again from a key frame, which is one that owes nothing to those before it.
class WebPAnimation {
 public:
  // The container must outlive the object.
  explicit WebPAnimation(const WebPContainer& container);

  // For each frame, as the host gets them.
  std::span<const uint32_t> Delays() const { return delays_; }
  std::span<const uint32_t> Disposals() const { return disposals_; }

  // Counted from 0. The canvas is good until the next call.
  const FrameCompositor& Compose(uint32_t index);

 private:
  void BuildFrameTable(const WebPContainer& container);
  bool IsKeyFrame(uint32_t index) const;
  void AddToCanvas(uint32_t index);
  const uint8_t* DecodeFrame(const WebPFrame& frame);

  QUORDimension canvasSize_;
  Vector<WebPFrame> frames_;
  Vector<uint32_t> keyFrames_;  // For each frame the last key frame up to it.
  Vector<uint32_t> delays_;
  Vector<uint32_t> disposals_;

  std::optional<FrameCompositor> canvas_;
  uint32_t composedEnd_ = 0;  // The canvas shows the frame before this one; nothing at 0.
  Buffer<uint8_t> framePixels_;
};

}  // namespace QUOR::Impl
