#include "formats/gif/gif_reader.h"

namespace QUOR::Impl {
namespace {

constexpr size_t kMaxCountedFrames = 1999;

}  // namespace

GifReader::GifReader(InputStream& stream, const GifReadOptions& options)
    : parser_(stream),
      options_(options),
      hasAlpha_(options.format.components == GifPixelFormat::kRgba),
      rowsPerBand_(ScreenSize().height),
      firstFrame_(Frame()) {
  AdoptTransparency();
}

void GifReader::ExpandIndices() {
  options_.format.components = hasAlpha_ ? GifPixelFormat::kRgba : GifPixelFormat::kRgb;
}

PixelLayout GifReader::ScreenLayout() const {
  const GifPixelFormat& format = options_.format;
  return PixelLayout::Packed(ScreenSize(), format.components, 8,
                             format.IsIndexed() ? kNaturalOrder : format.order);
}

template <class Step>
void GifReader::Attempt(Step&& step) {
  failure_ = CatchFailure(step);
  failure_.Rethrow();
}

void GifReader::ReadRows(uint8_t* rows, uint32_t rowCount) {
  failure_.Rethrow();
  Require(HasRowsPending() && rowCount <= ScreenSize().height - nextRow_, eQUORErrorInvalidState);
  Attempt([&] {
    if (options_.canvasMode) {
      if (frameOnCanvas_ != frameIndex_) DrawOnCanvas(/*fresh=*/frameIndex_ == 0);
      canvas_->CopyRows(nextRow_, rowCount, options_.format.components, rows);
    } else {
      PaintRows(rows, rowCount);
    }
  });
  nextRow_ += rowCount;
}

uint32_t GifReader::ReadRepeatedRows(uint8_t* row, uint32_t rowCount) {
  failure_.Rethrow();
  Require(HasRowsPending() && rowCount <= ScreenSize().height - nextRow_, eQUORErrorInvalidState);
  uint32_t repeats = 0;
  Attempt([&] {
    if (options_.canvasMode) {
      if (frameOnCanvas_ != frameIndex_) DrawOnCanvas(/*fresh=*/frameIndex_ == 0);
      repeats = canvas_->CopyGroundRows(nextRow_, rowCount, options_.format.components, row);
    } else {
      repeats = PaintRepeatedRows(row, rowCount);
    }
  });
  nextRow_ += repeats;
  return repeats;
}

bool GifReader::NextFrame() {
  failure_.Rethrow();
  bool found = false;
  Attempt([&] {
    // On the canvas each frame stands on those before it, so one that the host passed over is
    // drawn all the same. Otherwise the parser passes over what is left of its data, read or not.
    if (options_.canvasMode && frameOnCanvas_ != frameIndex_) {
      DrawOnCanvas(/*fresh=*/frameIndex_ == 0);
    }
    found = parser_.ParseBlocks();
  });
  if (!found) return false;
  ++frameIndex_;
  nextRow_ = 0;
  painter_.reset();
  AdoptTransparency();
  return true;
}

void GifReader::CountFrames() {
  if (!frames_.empty()) return;
  // The frames before a damaged one can still be read in sequence.
  const QUORError listing = CatchError([&] { frames_ = ListFrames(); });
  Attempt([&] { Restart(firstFrame_, 0); });
  ThrowIfError(listing);
}

void GifReader::DrawFrameAt(size_t index) {
  // Go back to the frame on the canvas, or else to one that needs none before it.
  size_t start = index;
  while (start > 0 && frameOnCanvas_ != start &&
         !GifCanvas::HidesEarlierFrames(frames_[start], ScreenSize())) {
    --start;
  }
  Attempt([&] {
    for (size_t i = start; i <= index; ++i) {
      Restart(frames_[i], i);
      if (frameOnCanvas_ != i) DrawOnCanvas(/*fresh=*/i == start);
    }
  });
  nextRow_ = ScreenSize().height;
  // Colours keep their components, since the host has sized its buffer by them.
  if (options_.format.IsIndexed()) AdoptTransparency();
}

void GifReader::AdoptTransparency() {
  hasAlpha_ |= Frame().transparencySeen && !options_.noAlpha;
  if (!options_.format.IsIndexed()) ExpandIndices();
}

void GifReader::Restart(const GifFrame& frame, size_t index) {
  parser_.Restart(frame);
  frameIndex_ = index;
  nextRow_ = 0;
  painter_.reset();
}

Vector<GifFrame> GifReader::ListFrames() {
  parser_.Restart(firstFrame_);
  Vector<GifFrame> frames;
  do {
    Require(frames.size() < kMaxCountedFrames, eQUORErrorFailed);
    frames.push_back(Frame());
  } while (parser_.ParseBlocks());
  return frames;
}

// The frame alone, on its background. A source may be asked for a run before its first row, and
// then for the row: the frame's rows start once.
void GifReader::StartPainting() {
  if (painter_) return;
  rows_.Start();
  painter_.emplace(Frame(), options_.format);
}

void GifReader::PaintRows(uint8_t* band, uint32_t rowCount) {
  StartPainting();
  const GifRect& rect = rows_.Rect();
  const size_t width = ScreenSize().width;
  const size_t pixelBytes = options_.format.components;
  for (uint32_t y = nextRow_; y < nextRow_ + rowCount; ++y, band += width * pixelBytes) {
    if (y < rect.top || y >= rect.bottom) {
      painter_->FillBackground(width, band);
      continue;
    }
    painter_->FillBackground(rect.left, band);
    painter_->Paint(rows_.NextRow(), rect.Width(), band + rect.left * pixelBytes);
    painter_->FillBackground(width - rect.right, band + rect.right * pixelBytes);
  }
}

uint32_t GifReader::PaintRepeatedRows(uint8_t* row, uint32_t rowCount) {
  StartPainting();
  const uint32_t rows = rows_.Rect().RowsOutside(nextRow_, rowCount);
  if (rows != 0) painter_->FillBackground(ScreenSize().width, row);
  return rows;
}

void GifReader::DrawOnCanvas(bool fresh) {
  frameOnCanvas_.reset();
  if (!canvas_) canvas_.emplace(ScreenSize(), options_.format);
  if (fresh) canvas_->Reset();
  rows_.Start();
  canvas_->Draw(Frame(), rows_);
  frameOnCanvas_ = frameIndex_;
}

}  // namespace QUOR::Impl
