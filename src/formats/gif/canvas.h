#pragma once

#include "formats/gif/frame_rows.h"
#include "formats/gif/painter.h"

namespace QUOR::Impl {

// The screen of an animation: each frame is drawn over what the disposal of the one before leaves.
//
// Only the box that frames have painted is held; around it lies the colour that the screen started
// with. The box grows row by row as a frame's data arrives, so a frame that merely claims a large
// area costs nothing until its rows come.
class GifCanvas {
 public:
  // Colours are always kept with alpha, which a later frame may bring.
  GifCanvas(QUORDimension screen, const GifPixelFormat& format);

  // Whether nothing from before the frame shows, in it or in any later one.
  static bool HidesEarlierFrames(const GifFrame& frame, QUORDimension screen);

  // Forgets the frames drawn so far.
  void Reset() { blank_ = true; }
  // Draws a frame whose rows have just been started.
  void Draw(const GifFrame& frame, GifFrameRows& rows);
  void CopyRows(uint32_t firstRow, uint32_t rowCount, uint32_t components, uint8_t* out) const;
  // Of the `rowCount` rows from `firstRow`, how many at the start lie wholly around the box; where
  // there are any, copies one of them.
  uint32_t CopyRowsAroundBox(uint32_t firstRow, uint32_t rowCount, uint32_t components,
                             uint8_t* out) const;

 private:
  using Pixel = std::array<uint8_t, 4>;

  void Dispose(const GifPainter& painter);
  // Makes the box hold row `y` of the frame's rectangle.
  void Cover(uint32_t y);
  size_t IndexOf(uint32_t x, uint32_t y) const {
    return ((size_t{y} - box_.top) * box_.Width() + (x - box_.left)) * format_.components;
  }
  uint8_t* At(uint32_t x, uint32_t y) { return &pixels_[IndexOf(x, y)]; }
  const uint8_t* At(uint32_t x, uint32_t y) const { return &pixels_[IndexOf(x, y)]; }

  QUORDimension screen_;
  GifPixelFormat format_;
  bool blank_ = true;
  Pixel outside_{};  // What the screen holds beyond the box.
  GifRect box_;
  Buffer<uint8_t> pixels_;  // Of the box.
  // Of the frame drawn last.
  GifRect rect_;
  uint32_t paintedRows_ = 0;  // Of its rectangle, from the top.
  QUORGifDisposal disposal_ = eQUORGifDisposalUnspecified;
  Bytes covered_;  // What lay under its painted rows, if that is to be restored.
};

}  // namespace QUOR::Impl
