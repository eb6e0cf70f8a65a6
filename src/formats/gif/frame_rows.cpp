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

const uint8_t* GifFrameRows::NextRow() {
  if (!parser_.Frame().interlaced) return lzw_.DecodeRow();
  return &deinterlaced_[nextRow_++ * rect_.Width()];
}

void GifFrameRows::Deinterlace() {
  struct Pass {
    uint32_t firstRow;
    uint32_t step;
  };
  const size_t width = rect_.Width();
  const size_t total = width * rect_.Height();
  if (deinterlaced_.size() < total) deinterlaced_ = Buffer<uint8_t>(total);

  for (const Pass pass : {Pass{0, 8}, {4, 8}, {2, 4}, {1, 2}}) {
    for (uint32_t y = pass.firstRow; y < parser_.Frame().size.height; y += pass.step) {
      const uint8_t* row = lzw_.DecodeRow();
      if (y < rect_.Height()) std::copy_n(row, width, &deinterlaced_[y * width]);
    }
  }
}

}  // namespace QUOR::Impl
