#pragma once

#include "base/buffer.h"
#include "imaging/pixel_layout.h"

namespace QUOR::Impl {

// Where a frame lies on its canvas; never beyond it.
struct FrameArea {
  QUORPoint origin;
  QUORDimension size;
};

// Builds the pictures of an animation on a canvas of 8-bit RGBA with straight alpha. Frames are in
// the same form, in rows without padding.
class FrameCompositor {
 public:
  static constexpr uint32_t kPixelBytes = 4;

  explicit FrameCompositor(QUORDimension canvasSize);

  // Starts afresh, with the frame on a transparent canvas. This comes before all else.
  void PlaceFrame(const uint8_t* pixels, const FrameArea& area);
  // Carries out the pending disposal, then blends the frame over the canvas or copies it there.
  void ComposeFrame(const uint8_t* pixels, const FrameArea& area, bool blend);
  // The area stays for now, and turns transparent when the next frame comes.
  void DisposeLater(const FrameArea& area) { pendingDisposal_ = area; }

  // Writes the canvas in rows without padding: all four components, or the three colours.
  void CopyCanvas(uint8_t* destination, uint32_t componentCount) const;

 private:
  uint8_t* PixelAt(uint32_t x, uint32_t y) {
    return &canvas_[(size_t{y} * size_.width + x) * kPixelBytes];
  }
  void Clear(const FrameArea& area);

  QUORDimension size_;
  Buffer<uint8_t> canvas_;
  FrameArea pendingDisposal_;
};

}  // namespace QUOR::Impl
