#pragma once

#include "formats/gif/frame_rows.h"
#include "formats/gif/painter.h"

namespace QUOR::Impl {

// The screen of an animation: each frame is drawn over what the disposal of the one before leaves.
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

 private:
  void StartScreen(const GifPainter& painter, QUORGifDisposal firstDisposal);
  void Dispose(const GifPainter& painter);
  void SaveRect();
  size_t Offset(size_t x, size_t y) const { return (y * screen_.width + x) * format_.components; }

  QUORDimension screen_;
  GifPixelFormat format_;
  Buffer<uint8_t> pixels_;
  bool blank_ = true;
  // Of the frame drawn last.
  GifRect rect_;
  QUORGifDisposal disposal_ = eQUORGifDisposalUnspecified;
  Bytes covered_;  // What lay under it, if that is to be restored.
};

}  // namespace QUOR::Impl
