#include "formats/gif/canvas.h"

#include <algorithm>
#include <cstring>

#include "imaging/pixel_shuffle.h"

namespace QUOR::Impl {
namespace {

// A control extension governs only the frame that follows it.
Gif::GraphicControl OwnControl(const GifFrame& frame) {
  return frame.hasOwnControl ? frame.control : Gif::GraphicControl();
}

// Colours with alpha, which a later frame may bring.
GifPixelFormat CanvasFormat(GifPixelFormat format) {
  if (format.components == GifPixelFormat::kRgb) format.components = GifPixelFormat::kRgba;
  return format;
}

}  // namespace

GifCanvas::GifCanvas(QUORDimension screen, const GifPixelFormat& format)
    : format_(CanvasFormat(format)), tiles_(screen, format_.components) {}

bool GifCanvas::HidesEarlierFrames(const GifFrame& frame, QUORDimension screen) {
  const Gif::GraphicControl control = OwnControl(frame);
  return GifRect::Visible(frame, screen).Size() == screen && !control.hasTransparency &&
         control.disposal != eQUORGifDisposalRestorePrevious;
}

void GifCanvas::Draw(const GifFrame& frame, GifFrameRows& rows) {
  GifFrame governed = frame;
  governed.control = OwnControl(frame);
  const GifPainter painter(governed, format_);
  if (std::exchange(blank_, false)) {
    // An animation that clears after itself starts on a cleared screen, so that the places where
    // it has been do not stand out from the rest.
    std::array<uint8_t, 4> ground{};
    if (governed.control.disposal == eQUORGifDisposalClear) {
      painter.Clear(1, ground.data());
    } else {
      painter.FillBackground(1, ground.data());
    }
    tiles_.Reset(ground.data());
  } else {
    Dispose(painter);
  }

  rect_ = rows.Rect();
  paintedRows_ = 0;
  disposal_ = governed.control.disposal;
  covered_.clear();
  const size_t pixelBytes = format_.components;
  for (uint32_t y = rect_.top; y < rect_.bottom; ++y) {
    const uint8_t* indices = rows.NextRow();
    tiles_.DrawRow(y, rect_.left, rect_.right, [&](uint8_t* pixels, uint32_t x, uint32_t count) {
      if (disposal_ == eQUORGifDisposalRestorePrevious)
        covered_.insert(covered_.end(), pixels, pixels + count * pixelBytes);
      painter.PaintOver(indices + x, count, pixels);
    });
    ++paintedRows_;
  }
}

// It takes the coming frame's painter, whose transparent index the host will go by. Only the rows
// that were painted have changed.
void GifCanvas::Dispose(const GifPainter& painter) {
  if (disposal_ != eQUORGifDisposalClear && disposal_ != eQUORGifDisposalRestorePrevious) return;
  const size_t pixelBytes = format_.components;
  const uint8_t* covered = covered_.data();
  for (uint32_t y = rect_.top; y < rect_.top + paintedRows_; ++y) {
    tiles_.DrawRow(y, rect_.left, rect_.right, [&](uint8_t* pixels, uint32_t, uint32_t count) {
      if (disposal_ == eQUORGifDisposalClear) {
        painter.Clear(count, pixels);
      } else {
        std::memcpy(pixels, covered, count * pixelBytes);
        covered += count * pixelBytes;
      }
    });
  }
}

}  // namespace QUOR::Impl
