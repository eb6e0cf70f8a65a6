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

}  // namespace

GifCanvas::GifCanvas(QUORDimension screen, const GifPixelFormat& format)
    : screen_(screen), format_(format) {
  if (format_.components == GifPixelFormat::kRgb) format_.components = GifPixelFormat::kRgba;
  pixels_ = Buffer<uint8_t>(Offset(0, screen.height));
}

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
    StartScreen(painter, governed.control.disposal);
  } else {
    Dispose(painter);
  }

  rect_ = rows.Rect();
  disposal_ = governed.control.disposal;
  if (disposal_ == eQUORGifDisposalRestorePrevious) SaveRect();
  for (uint32_t y = rect_.top; y < rect_.bottom; ++y) {
    painter.PaintOver(rows.NextRow(), rect_.Width(), &pixels_[Offset(rect_.left, y)]);
  }
}

void GifCanvas::CopyRows(uint32_t firstRow, uint32_t rowCount, uint32_t components,
                         uint8_t* out) const {
  const PixelShuffle leading = {format_.components, components, {0, 1, 2, 3}};
  leading.Apply(&pixels_[Offset(0, firstRow)], out, size_t{rowCount} * screen_.width);
}

// An animation that clears after itself starts on a cleared screen, so that the places where it
// has been do not stand out from the rest.
void GifCanvas::StartScreen(const GifPainter& painter, QUORGifDisposal firstDisposal) {
  const size_t count = size_t{screen_.width} * screen_.height;
  if (firstDisposal == eQUORGifDisposalClear) {
    painter.Clear(count, pixels_.data());
  } else {
    painter.FillBackground(count, pixels_.data());
  }
}

// It takes the coming frame's painter, whose transparent index the host will go by.
void GifCanvas::Dispose(const GifPainter& painter) {
  const size_t rowBytes = Offset(rect_.Width(), 0);
  for (uint32_t y = rect_.top; y < rect_.bottom; ++y) {
    uint8_t* row = &pixels_[Offset(rect_.left, y)];
    if (disposal_ == eQUORGifDisposalClear) {
      painter.Clear(rect_.Width(), row);
    } else if (disposal_ == eQUORGifDisposalRestorePrevious) {
      std::memcpy(row, &covered_[(y - rect_.top) * rowBytes], rowBytes);
    }
  }
}

void GifCanvas::SaveRect() {
  const size_t rowBytes = Offset(rect_.Width(), 0);
  covered_.resize(rowBytes * rect_.Height());
  for (uint32_t y = rect_.top; y < rect_.bottom; ++y) {
    std::memcpy(&covered_[(y - rect_.top) * rowBytes], &pixels_[Offset(rect_.left, y)], rowBytes);
  }
}

}  // namespace QUOR::Impl
