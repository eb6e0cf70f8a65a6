#pragma once

#include <algorithm>
#include <array>

#include "base/buffer.h"
#include "imaging/pixel_layout.h"
#include "imaging/pixel_shuffle.h"
#include "imaging/resampler.h"

namespace QUOR::Impl {

// Where a frame lies on its canvas; never beyond it.
struct FrameArea {
  QUORPoint origin;
  QUORDimension size;
};

// The canvas of an animation, of which only the tiles that frames have drawn on are held. Every
// other pixel is the ground, one colour for the whole canvas. So what a canvas costs follows what
// its frames drew, not the box around it: frames of a pixel each, strewn over a huge canvas, take a
// tile each.
class TiledCanvas {
 public:
  // A tile of 128 x 8 pixels of 4 bytes takes 4 KB, and its rows are long enough that a row of
  // the canvas takes few copies.
  static constexpr uint32_t kTileWidth = 128;
  static constexpr uint32_t kTileHeight = 8;

  TiledCanvas(QUORDimension size, uint32_t pixelBytes);

  QUORDimension Size() const { return size_; }
  // Forgets every tile: the whole canvas is `ground`, a pixel of the canvas's bytes.
  void Reset(const uint8_t* ground);

  // Hands `draw(pixels, offset, count)` the pixels from `left` up to `right` of row `y`, a run a
  // tile, from the left; `offset` counts from `left`. Tiles are made as they are needed.
  template <class Draw>
  void DrawRow(uint32_t y, uint32_t left, uint32_t right, Draw&& draw) {
    Tile* tile = DrawnTiles(y, left, right);
    const size_t rowOffset = y % kTileHeight * TileRowBytes();
    for (uint32_t x = left; x < right; ++tile) {
      const uint32_t end = std::min(right, (x / kTileWidth + 1) * kTileWidth);
      draw(&tile->pixels[rowOffset + size_t{x % kTileWidth} * pixelBytes_], x - left, end - x);
      x = end;
    }
  }

  // Writes the rows through `shuffle`, without padding.
  void CopyRows(uint32_t firstRow, uint32_t rowCount, const PixelShuffle& shuffle,
                uint8_t* out) const;
  // Of the `rowCount` rows from `firstRow`, how many at the start nothing has been drawn on. Where
  // there are any, writes one of them through `shuffle`.
  uint32_t CopyGroundRows(uint32_t firstRow, uint32_t rowCount, const PixelShuffle& shuffle,
                          uint8_t* row) const;

 private:
  struct Tile {
    uint32_t column;  // In tiles.
    // The rows of it that have been drawn on, from its top: none is drawn outside them.
    uint32_t firstDrawn;
    uint32_t endDrawn;
    Buffer<uint8_t> pixels;
  };
  // The tiles of a row of them, from the left.
  using TileRow = Vector<Tile>;

  // Makes the tiles under the pixels from `left` up to `right` of row `y`, which are then next to
  // each other, and answers the first.
  Tile* DrawnTiles(uint32_t y, uint32_t left, uint32_t right);
  uint32_t GroundRows(uint32_t firstRow, uint32_t rowCount) const;
  size_t TileBytes() const { return size_t{kTileWidth} * kTileHeight * pixelBytes_; }
  size_t TileRowBytes() const { return size_t{kTileWidth} * pixelBytes_; }

  QUORDimension size_;
  uint32_t pixelBytes_;
  std::array<uint8_t, 4> ground_{};
  Vector<TileRow> tileRows_;
};

// Serves the rows of a canvas from the top, through a shuffle, and passes over those that nothing
// has been drawn on. The canvas must stay as it is while they are read.
class CanvasRows final : public RowSource {
 public:
  CanvasRows(const TiledCanvas& canvas, const PixelShuffle& shuffle)
      : canvas_(canvas), shuffle_(shuffle) {}

  void ReadRows(uint8_t* rows, uint32_t rowCount) override {
    canvas_.CopyRows(std::exchange(nextRow_, nextRow_ + rowCount), rowCount, shuffle_, rows);
  }
  uint32_t ReadRepeatedRows(uint8_t* row, uint32_t rowCount) override {
    const uint32_t rows = canvas_.CopyGroundRows(nextRow_, rowCount, shuffle_, row);
    nextRow_ += rows;
    return rows;
  }

 private:
  const TiledCanvas& canvas_;
  PixelShuffle shuffle_;
  uint32_t nextRow_ = 0;
};

// Builds the pictures of an animation on a canvas of 8-bit RGBA with straight alpha, transparent
// where no frame has drawn. Frames are in the same form, in rows without padding.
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

  // Rows without padding: all four components, or the three colours.
  CanvasRows Rows(uint32_t componentCount) const {
    return {canvas_, {kPixelBytes, componentCount, {0, 1, 2, 3}}};
  }

 private:
  void Clear(const FrameArea& area);

  TiledCanvas canvas_;
  FrameArea pendingDisposal_;
};

}  // namespace QUOR::Impl
