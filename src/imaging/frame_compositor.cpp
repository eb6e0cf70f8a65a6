#include "imaging/frame_compositor.h"

#include <cstring>

namespace QUOR::Impl {
namespace {

constexpr size_t kPixelBytes = FrameCompositor::kPixelBytes;
constexpr size_t kAlpha = 3;  // Its place in a pixel, and so the number of colours.

// Writes `count` copies of the first `size` bytes of `pixel`.
void FillPixels(const uint8_t* pixel, uint32_t size, size_t count, uint8_t* out) {
  const auto fill = [&](auto constant) {
    for (size_t x = 0; x < count; ++x) std::memcpy(out + x * constant, pixel, constant);
  };
  switch (size) {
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

TiledCanvas::TiledCanvas(QUORDimension size, uint32_t pixelBytes)
    : size_(size),
      pixelBytes_(pixelBytes),
      tileRows_((size.height + kTileHeight - 1) / kTileHeight) {}

void TiledCanvas::Reset(const uint8_t* ground) {
  std::memcpy(ground_.data(), ground, pixelBytes_);
  for (TileRow& row : tileRows_) row.clear();
}

TiledCanvas::Tile* TiledCanvas::DrawnTiles(uint32_t y, uint32_t left, uint32_t right) {
  TileRow& row = tileRows_[y / kTileHeight];
  const uint32_t first = left / kTileWidth;
  const uint32_t last = (right - 1) / kTileWidth;
  const uint32_t tileY = y % kTileHeight;
  auto tile = std::ranges::lower_bound(row, first, {}, &Tile::column);
  const auto start = tile - row.begin();
  for (uint32_t column = first; column <= last; ++column, ++tile) {
    if (tile == row.end() || tile->column != column) {
      Buffer<uint8_t> pixels(TileBytes());
      FillPixels(ground_.data(), pixelBytes_, pixels.size() / pixelBytes_, pixels.data());
      tile = row.insert(tile, {column, tileY, tileY + 1, std::move(pixels)});
    } else {
      tile->firstDrawn = std::min(tile->firstDrawn, tileY);
      tile->endDrawn = std::max(tile->endDrawn, tileY + 1);
    }
  }
  return &row[start];
}

void TiledCanvas::CopyRows(uint32_t firstRow, uint32_t rowCount, const PixelShuffle& shuffle,
                           uint8_t* out) const {
  const size_t outPixel = shuffle.targetBytes;
  const size_t rowBytes = size_t{size_.width} * outPixel;
  std::array<uint8_t, 4> ground{};
  shuffle.Apply(ground_.data(), ground.data(), 1);
  Buffer<uint8_t> groundRow;
  const uint32_t columns = (size_.width + kTileWidth - 1) / kTileWidth;
  // Most hosts take the canvas as it is held. A row is then copied a tile at a time, in runs of a
  // few hundred bytes, so whether the shuffle changes anything is asked once, not once a run.
  constexpr std::array<uint32_t, 4> kSamePlaces = {0, 1, 2, 3};
  const bool keepsPixels =
      shuffle.sourceBytes == pixelBytes_ && outPixel == pixelBytes_ &&
      std::equal(shuffle.places, shuffle.places + outPixel, kSamePlaces.begin());
  for (uint32_t y = firstRow; y < firstRow + rowCount; ++y, out += rowBytes) {
    const TileRow& row = tileRows_[y / kTileHeight];
    // Where every tile of the row is held, they cover it.
    if (row.size() != columns) {
      if (groundRow.size() == 0) {
        groundRow = Buffer<uint8_t>(rowBytes);
        FillPixels(ground.data(), shuffle.targetBytes, size_.width, groundRow.data());
      }
      std::memcpy(out, groundRow.data(), rowBytes);
    }
    const size_t offset = y % kTileHeight * TileRowBytes();
    for (const Tile& tile : row) {
      const uint32_t x = tile.column * kTileWidth;
      const uint32_t count = std::min(kTileWidth, size_.width - x);
      if (keepsPixels) {
        std::memcpy(out + x * outPixel, &tile.pixels[offset], count * outPixel);
      } else {
        shuffle.Apply(&tile.pixels[offset], out + x * outPixel, count);
      }
    }
  }
}

uint32_t TiledCanvas::GroundRows(uint32_t firstRow, uint32_t rowCount) const {
  const uint32_t end = firstRow + rowCount;
  for (uint32_t y = firstRow; y < end;) {
    const uint32_t top = y / kTileHeight * kTileHeight;
    const uint32_t bottom = std::min(end, top + kTileHeight);
    uint32_t drawn = bottom;
    for (const Tile& tile : tileRows_[y / kTileHeight]) {
      if (top + tile.endDrawn > y) drawn = std::min(drawn, std::max(y, top + tile.firstDrawn));
    }
    if (drawn < bottom) return drawn - firstRow;
    y = bottom;
  }
  return rowCount;
}

uint32_t TiledCanvas::CopyGroundRows(uint32_t firstRow, uint32_t rowCount,
                                     const PixelShuffle& shuffle, uint8_t* row) const {
  const uint32_t rows = GroundRows(firstRow, rowCount);
  if (rows != 0) {
    std::array<uint8_t, 4> ground{};
    shuffle.Apply(ground_.data(), ground.data(), 1);
    FillPixels(ground.data(), shuffle.targetBytes, size_.width, row);
  }
  return rows;
}

namespace {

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

// Blends the columns from `begin` up to `end` of a frame's row over the canvas at `canvas`. Over
// nothing a frame keeps its colours exactly, which the arithmetic would round down.
void BlendRun(const uint8_t* frameRow, uint8_t* canvas, size_t begin, size_t end,
              const ClearedSpan& cleared) {
  const size_t first = std::clamp(cleared.first, begin, end);
  const size_t last = std::clamp(cleared.end, first, end);
  BlendRow(frameRow + begin * kPixelBytes, canvas, first - begin);
  CopyRow(frameRow + first * kPixelBytes, canvas + (first - begin) * kPixelBytes, last - first);
  BlendRow(frameRow + last * kPixelBytes, canvas + (last - begin) * kPixelBytes, end - last);
}

}  // namespace

FrameCompositor::FrameCompositor(QUORDimension canvasSize) : canvas_(canvasSize, kPixelBytes) {}

void FrameCompositor::PlaceFrame(const uint8_t* pixels, const FrameArea& area) {
  constexpr uint8_t kTransparent[kPixelBytes] = {};
  canvas_.Reset(kTransparent);
  pendingDisposal_ = {};
  ComposeFrame(pixels, area, false);
}

void FrameCompositor::ComposeFrame(const uint8_t* pixels, const FrameArea& area, bool blend) {
  const FrameArea cleared = std::exchange(pendingDisposal_, {});
  Clear(cleared);

  const uint32_t width = area.size.width;
  for (uint32_t y = 0; y < area.size.height; ++y, pixels += width * kPixelBytes) {
    const QUORPoint start(area.origin.x, area.origin.y + y);
    const ClearedSpan span(cleared, start, width);
    canvas_.DrawRow(start.y, start.x, start.x + width,
                    [&](uint8_t* canvas, uint32_t offset, uint32_t count) {
                      if (blend) {
                        BlendRun(pixels, canvas, offset, offset + count, span);
                      } else {
                        CopyRow(pixels + size_t{offset} * kPixelBytes, canvas, count);
                      }
                    });
  }
}

// The area was drawn on last, so its tiles are held already.
void FrameCompositor::Clear(const FrameArea& area) {
  for (uint32_t y = 0; y < area.size.height; ++y) {
    canvas_.DrawRow(area.origin.y + y, area.origin.x, area.origin.x + area.size.width,
                    [](uint8_t* canvas, uint32_t /*offset*/, uint32_t count) {
                      std::memset(canvas, 0, size_t{count} * kPixelBytes);
                    });
  }
}

}  // namespace QUOR::Impl
