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

// Writes `count` copies of the first `components` bytes of `pixel`.
void FillPixels(const std::array<uint8_t, 4>& pixel, uint32_t components, size_t count,
                uint8_t* out) {
  const auto fill = [&](auto size) {
    for (size_t x = 0; x < count; ++x) std::memcpy(out + x * size, pixel.data(), size);
  };
  switch (components) {
    case 1:
      return fill(std::integral_constant<size_t, 1>());
    case 2:
      return fill(std::integral_constant<size_t, 2>());
    case 3:
      return fill(std::integral_constant<size_t, 3>());
    default:
      return fill(std::integral_constant<size_t, 4>());
  }
}

}  // namespace

GifCanvas::GifCanvas(QUORDimension screen, const GifPixelFormat& format)
    : screen_(screen), format_(format) {
  if (format_.components == GifPixelFormat::kRgb) format_.components = GifPixelFormat::kRgba;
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
    // An animation that clears after itself starts on a cleared screen, so that the places where
    // it has been do not stand out from the rest.
    if (governed.control.disposal == eQUORGifDisposalClear) {
      painter.Clear(1, outside_.data());
    } else {
      painter.FillBackground(1, outside_.data());
    }
    box_ = {};
    pixels_ = {};
  } else {
    Dispose(painter);
  }

  rect_ = rows.Rect();
  paintedRows_ = 0;
  disposal_ = governed.control.disposal;
  covered_.clear();
  const size_t rowBytes = size_t{rect_.Width()} * format_.components;
  for (uint32_t y = rect_.top; y < rect_.bottom; ++y) {
    const uint8_t* indices = rows.NextRow();
    Cover(y);
    uint8_t* row = At(rect_.left, y);
    if (disposal_ == eQUORGifDisposalRestorePrevious)
      covered_.insert(covered_.end(), row, row + rowBytes);
    painter.PaintOver(indices, rect_.Width(), row);
    ++paintedRows_;
  }
}

void GifCanvas::Cover(uint32_t y) {
  if (!IsEmpty(box_.Size()) && y < box_.bottom && rect_.left >= box_.left &&
      rect_.right <= box_.right && y >= box_.top) {
    return;
  }
  GifRect grown = {.left = rect_.left, .top = y, .right = rect_.right, .bottom = y + 1};
  if (!IsEmpty(box_.Size())) {
    grown = {std::min(grown.left, box_.left), std::min(grown.top, box_.top),
             std::max(grown.right, box_.right), std::max(grown.bottom, box_.bottom)};
  }
  // Twice the rows painted so far, so that a frame's rows cost a few copies at most.
  grown.bottom = std::max(grown.bottom, std::min(rect_.bottom, y + 1 + (y - rect_.top)));

  Buffer<uint8_t> pixels(size_t{grown.Width()} * grown.Height() * format_.components);
  FillPixels(outside_, format_.components, pixels.size() / format_.components, pixels.data());
  const size_t oldRowBytes = size_t{box_.Width()} * format_.components;
  for (uint32_t row = box_.top; row < box_.bottom; ++row) {
    const size_t to =
        ((size_t{row} - grown.top) * grown.Width() + (box_.left - grown.left)) * format_.components;
    std::memcpy(&pixels[to], At(box_.left, row), oldRowBytes);
  }
  pixels_ = std::move(pixels);
  box_ = grown;
}

void GifCanvas::CopyRows(uint32_t firstRow, uint32_t rowCount, uint32_t components,
                         uint8_t* out) const {
  const PixelShuffle leading = {format_.components, components, {0, 1, 2, 3}};
  const bool spansWidth = box_.left == 0 && box_.right == screen_.width;
  if (spansWidth && firstRow >= box_.top && firstRow + rowCount <= box_.bottom) {
    return leading.Apply(At(0, firstRow), out, size_t{rowCount} * screen_.width);
  }
  // Each row starts as a copy of one all in the colour around the box.
  const size_t rowBytes = size_t{screen_.width} * components;
  Pixel aroundPixel{};
  leading.Apply(outside_.data(), aroundPixel.data(), 1);
  Buffer<uint8_t> around(rowBytes);
  FillPixels(aroundPixel, components, screen_.width, around.data());
  for (uint32_t y = firstRow; y < firstRow + rowCount; ++y, out += rowBytes) {
    const bool inBox = y >= box_.top && y < box_.bottom;
    if (!inBox || !spansWidth) std::memcpy(out, around.data(), rowBytes);
    if (inBox) leading.Apply(At(box_.left, y), out + size_t{box_.left} * components, box_.Width());
  }
}

uint32_t GifCanvas::CopyRowsAroundBox(uint32_t firstRow, uint32_t rowCount, uint32_t components,
                                      uint8_t* out) const {
  const uint32_t rows = box_.RowsOutside(firstRow, rowCount);
  if (rows != 0) CopyRows(firstRow, 1, components, out);
  return rows;
}

// It takes the coming frame's painter, whose transparent index the host will go by. Only the rows
// that were painted have changed.
void GifCanvas::Dispose(const GifPainter& painter) {
  const size_t rowBytes = size_t{rect_.Width()} * format_.components;
  for (uint32_t y = rect_.top; y < rect_.top + paintedRows_; ++y) {
    uint8_t* row = At(rect_.left, y);
    if (disposal_ == eQUORGifDisposalClear) {
      painter.Clear(rect_.Width(), row);
    } else if (disposal_ == eQUORGifDisposalRestorePrevious) {
      std::memcpy(row, &covered_[(y - rect_.top) * rowBytes], rowBytes);
    }
  }
}

}  // namespace QUOR::Impl
