#pragma once

#include "formats/gif/canvas.h"

namespace QUOR::Impl {

struct GifReadOptions {
  GifPixelFormat format;
  bool noAlpha = false;  // Transparency adds no alpha, and is not reported.
  bool canvasMode = false;
};

// Delivers the screen of a GIF frame by frame: in sequence and in bands, or at random.
//
// After a failure the stream's position is unknown, so reading in sequence repeats the failure
// until counting or random access has found a frame again.
class GifReader {
 public:
  GifReader(InputStream& stream, const GifReadOptions& options);

  // Colours in place of indices. It comes before any reading.
  void ExpandIndices();

  const GifParser& Parser() const { return parser_; }
  const GifFrame& Frame() const { return parser_.Frame(); }
  QUORDimension ScreenSize() const { return parser_.ScreenSize(); }
  PixelLayout ScreenLayout() const;
  // Whether the pixels, or the indices by their palette, can be transparent.
  bool HasAlpha() const { return hasAlpha_; }

  void SetRowsPerBand(uint32_t rows) { rowsPerBand_ = rows; }
  uint32_t NextRow() const { return nextRow_; }
  uint32_t BandRows() const { return std::min(rowsPerBand_, ScreenSize().height - nextRow_); }
  bool HasRowsPending() const { return nextRow_ < ScreenSize().height; }
  void ReadRows(uint8_t* band) { ReadRows(band, BandRows()); }
  // The next `rowCount` rows, which may be fewer or more than a band's.
  void ReadRows(uint8_t* rows, uint32_t rowCount);
  // Passes over the next rows, up to `rowCount`, that are all the background, or the screen around
  // what frames have painted, and writes one of them. Answers how many; 0 where the next row is not
  // such a one.
  uint32_t ReadRepeatedRows(uint8_t* row, uint32_t rowCount);
  // Moves on once all rows of the frame have been read. Answers false at the end of the file.
  bool NextFrame();

  // The first call lists the frames and goes back to the first.
  void CountFrames();
  std::span<const GifFrame> CountedFrames() const { return frames_; }
  // Composes the screen as it looks at one of the counted frames, which becomes the current.
  void DrawFrameAt(size_t index);
  // The rows of that screen, from the top.
  CanvasRows FrameRows() const { return canvas_->Rows(options_.format.components); }

 private:
  template <class Step>
  void Attempt(Step&& step);
  void AdoptTransparency();
  void Restart(const GifFrame& frame, size_t index);
  Vector<GifFrame> ListFrames();
  void StartPainting();
  void PaintRows(uint8_t* rows, uint32_t rowCount);
  uint32_t PaintRepeatedRows(uint8_t* row, uint32_t rowCount);
  void DrawOnCanvas(bool fresh);

  GifParser parser_;
  GifFrameRows rows_{parser_};
  GifReadOptions options_;
  bool hasAlpha_;
  Failure failure_;

  size_t frameIndex_ = 0;
  uint32_t rowsPerBand_;
  uint32_t nextRow_ = 0;
  std::optional<GifPainter> painter_;

  const GifFrame firstFrame_;
  Vector<GifFrame> frames_;
  std::optional<GifCanvas> canvas_;
  std::optional<size_t> frameOnCanvas_;
};

}  // namespace QUOR::Impl
