#include "imaging/frame_compositor.h"

#include <algorithm>
#include <cstring>

#include "imaging/pixel_shuffle.h"

namespace QUOR::Impl {
namespace {

constexpr size_t kPixelBytes = FrameCompositor::kPixelBytes;
constexpr size_t kAlpha = 3;  // Its place in a pixel, and so the number of colours.

void CopyRow(const uint8_t* frame, uint8_t* canvas, size_t count) {
  std::memcpy(canvas, frame, count * kPixelBytes);
}

// Nothing here can overflow: `behind` is below 256 - `front`, so their sum fits a byte, and a
// weighted colour is at most 255 times that sum, which `scale` takes to at most 255 << 24.
void BlendPixel(const uint8_t* frame, uint8_t* canvas) {
  const uint32_t front = frame[kAlpha];
  const uint32_t behind = (256 - front) * canvas[kAlpha] >> 8;
  const uint32_t scale = (1u << 24) / (front + behind);
  for (size_t c = 0; c < kAlpha; ++c) {
    canvas[c] = static_cast<uint8_t>((frame[c] * front + canvas[c] * behind) * scale >> 24);
  }
  canvas[kAlpha] = static_cast<uint8_t>(front + behind);
}

void BlendRow(const uint8_t* frame, uint8_t* canvas, size_t count) {
  for (; count > 0; --count, frame += kPixelBytes, canvas += kPixelBytes) {
    if (frame[kAlpha] == UINT8_MAX) {
      CopyRow(frame, canvas, 1);
    } else if (frame[kAlpha] != 0) {
      BlendPixel(frame, canvas);
    }
  }
}

// The columns of a frame's row, counted from its left edge, that fall on a cleared area.
struct ClearedSpan {
  ClearedSpan(const FrameArea& cleared, QUORPoint rowStart, uint32_t width) {
    if (rowStart.y < cleared.origin.y || rowStart.y - cleared.origin.y >= cleared.size.height)
      return;
    const int64_t left = int64_t{cleared.origin.x} - rowStart.x;
    first = std::clamp<int64_t>(left, 0, width);
    end = std::clamp<int64_t>(left + cleared.size.width, 0, width);
  }

  size_t first = 0;
  size_t end = 0;
};

}  // namespace

FrameCompositor::FrameCompositor(QUORDimension canvasSize)
    : size_(canvasSize), canvas_(PixelLayout::Packed(canvasSize, kPixelBytes).TotalBytes()) {}

void FrameCompositor::PlaceFrame(const uint8_t* pixels, const FrameArea& area) {
  pendingDisposal_ = area.size == size_ ? FrameArea{} : FrameArea{.size = size_};
  ComposeFrame(pixels, area, false);
}

void FrameCompositor::ComposeFrame(const uint8_t* pixels, const FrameArea& area, bool blend) {
  const FrameArea cleared = std::exchange(pendingDisposal_, {});
  Clear(cleared);

  const uint32_t width = area.size.width;
  for (uint32_t y = 0; y < area.size.height; ++y, pixels += width * kPixelBytes) {
    const QUORPoint start(area.origin.x, area.origin.y + y);
    uint8_t* row = PixelAt(start.x, start.y);
    if (!blend) {
      CopyRow(pixels, row, width);
      continue;
    }
    // Over nothing a frame keeps its colours exactly, which the arithmetic would round down.
    const auto [first, end] = ClearedSpan(cleared, start, width);
    BlendRow(pixels, row, first);
    CopyRow(pixels + first * kPixelBytes, row + first * kPixelBytes, end - first);
    BlendRow(pixels + end * kPixelBytes, row + end * kPixelBytes, width - end);
  }
}

void FrameCompositor::Clear(const FrameArea& area) {
  for (uint32_t y = 0; y < area.size.height; ++y) {
    std::memset(PixelAt(area.origin.x, area.origin.y + y), 0,
                area.size.width * size_t{kPixelBytes});
  }
}

void FrameCompositor::CopyCanvas(uint8_t* destination, uint32_t componentCount) const {
  if (componentCount == kPixelBytes) {
    std::ranges::copy(canvas_, destination);
  } else {
    const PixelShuffle dropAlpha = {kPixelBytes, componentCount, {0, 1, 2}};
    dropAlpha.Apply(canvas_.data(), destination, canvas_.size() / kPixelBytes);
  }
}

}  // namespace QUOR::Impl
