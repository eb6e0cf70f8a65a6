#pragma once

#include <algorithm>

#include "formats/gif/lzw_decoder.h"

namespace QUOR::Impl {

// The part of a frame that lies on the screen, up to but without `right` and `bottom`.
struct GifRect {
  static GifRect Visible(const GifFrame& frame, QUORDimension screen);

  uint32_t Width() const { return right - left; }
  uint32_t Height() const { return bottom - top; }
  QUORDimension Size() const { return {Width(), Height()}; }
  // Of the `rowCount` rows from `firstRow`, how many at the start lie wholly above or below.
  uint32_t RowsOutside(uint32_t firstRow, uint32_t rowCount) const {
    if (firstRow < top) return std::min(rowCount, top - firstRow);
    return firstRow < bottom ? 0 : rowCount;
  }

  uint32_t left = 0;
  uint32_t top = 0;
  uint32_t right = 0;
  uint32_t bottom = 0;
};

// Delivers the visible indices of the parser's frame from top to bottom, interlaced or not.
class GifFrameRows {
 public:
  explicit GifFrameRows(GifParser& parser) : parser_(parser), lzw_(parser) {}

  // An interlaced frame is decoded whole here, any other row by row.
  void Start();
  const GifRect& Rect() const { return rect_; }
  // Rect().Width() indices, valid until the next call.
  const uint8_t* NextRow();

 private:
  void Deinterlace();

  GifParser& parser_;
  LzwDecoder lzw_;
  GifRect rect_;
  Bytes deinterlaced_;
  size_t nextRow_ = 0;
};

}  // namespace QUOR::Impl
