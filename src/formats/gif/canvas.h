#pragma once

#include "formats/gif/frame_rows.h"
#include "formats/gif/painter.h"
#include "imaging/frame_compositor.h"

namespace QUOR::Impl {

// The screen of an animation: each frame is drawn over what the disposal of the one before leaves.
//
// Only the tiles that frames have painted are held; elsewhere lies the colour that the screen
// started with. Tiles are made as a frame's rows arrive, so a frame that merely claims a large area
// costs nothing until its rows come, and frames strewn over a large screen cost what they paint.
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
  // In `components`: fewer than the canvas's drop alpha.
  void CopyRows(uint32_t firstRow, uint32_t rowCount, uint32_t components, uint8_t* out) const {
    tiles_.CopyRows(firstRow, rowCount, Shuffle(components), out);
  }
  // Of the `rowCount` rows from `firstRow`, how many at the start no frame has painted; where there
  // are any, copies one of them.
  uint32_t CopyGroundRows(uint32_t firstRow, uint32_t rowCount, uint32_t components,
                          uint8_t* out) const {
    return tiles_.CopyGroundRows(firstRow, rowCount, Shuffle(components), out);
  }
  // The same from the top, for a resampler.
  CanvasRows Rows(uint32_t components) const { return {tiles_, Shuffle(components)}; }

 private:
  PixelShuffle Shuffle(uint32_t components) const {
    return {format_.components, components, {0, 1, 2, 3}};
  }
  void Dispose(const GifPainter& painter);

  GifPixelFormat format_;
  bool blank_ = true;
  TiledCanvas tiles_;
  // Of the frame drawn last.
  GifRect rect_;
  uint32_t paintedRows_ = 0;  // Of its rectangle, from the top.
  QUORGifDisposal disposal_ = eQUORGifDisposalUnspecified;
  Bytes covered_;  // What lay under its painted rows, if that is to be restored.
};

}  // namespace QUOR::Impl
