#include "formats/gif/frame_rows.h"

#include <algorithm>

namespace QUOR::Impl {

GifRect GifRect::Visible(const GifFrame& frame, QUORDimension screen) {
  const GifRect rect = {.left = frame.origin.x,
                        .top = frame.origin.y,
                        .right = std::min(frame.origin.x + frame.size.width, screen.width),
                        .bottom = std::min(frame.origin.y + frame.size.height, screen.height)};
  return rect.left < rect.right && rect.top < rect.bottom ? rect : GifRect();
}

void GifFrameRows::Start() {
  rect_ = GifRect::Visible(parser_.Frame(), parser_.ScreenSize());
  nextRow_ = 0;
  if (IsEmpty(rect_.Size())) return;
  lzw_.Start();
  if (parser_.Frame().interlaced) Deinterlace();
}

namespace {

struct Pass {
  uint32_t firstRow;
  uint32_t step;
};
constexpr Pass kPasses[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};

// How many of the rows below `height` a pass holds.
uint32_t RowsOfPass(const Pass& pass, uint32_t height) {
  return height > pass.firstRow ? (height - pass.firstRow + pass.step - 1) / pass.step : 0;
}

// Where row `y` comes among the rows below `height`, in the order of the passes.
size_t PlaceInPasses(uint32_t y, uint32_t height) {
  size_t place = 0;
  for (const Pass& pass : kPasses) {
    if (y % pass.step == pass.firstRow % pass.step && y >= pass.firstRow) {
      return place + (y - pass.firstRow) / pass.step;
    }
    place += RowsOfPass(pass, height);
  }
  return place;
}

}  // namespace

const uint8_t* GifFrameRows::NextRow() {
  if (!parser_.Frame().interlaced) return lzw_.DecodeRow();
  return &deinterlaced_[PlaceInPasses(nextRow_++, rect_.Height()) * rect_.Width()];
}

// The rows are kept in the order of the passes, so that the buffer grows only as the data arrives.
void GifFrameRows::Deinterlace() {
  const size_t width = rect_.Width();
  deinterlaced_.clear();
  for (const Pass& pass : kPasses) {
    for (uint32_t y = pass.firstRow; y < parser_.Frame().size.height; y += pass.step) {
      const uint8_t* row = lzw_.DecodeRow();
      if (y < rect_.Height()) deinterlaced_.insert(deinterlaced_.end(), row, row + width);
    }
  }
}

}  // namespace QUOR::Impl
