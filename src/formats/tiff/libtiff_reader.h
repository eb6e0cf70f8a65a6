#pragma once

// The decode modes in which libtiff decompresses. A page is read a band of striles at a time: a
// strip, a row of tiles, or the same rows of every plane where the planes are separate. Rows come
// out in order, and every buffer grows only as libtiff fills it, so a page whose data is missing
// costs what its data holds. Every page comes as it is stored, whatever its orientation: a host
// that wants it upright asks for the turn, as it does for any other format.

#include "formats/tiff/image_info.h"
#include "formats/tiff/samples.h"

namespace QUOR::Impl::Tiff {

class LibtiffRows {
 public:
  // Throws eQUORErrorFailed for damaged data unless told to go on. The rows of a strile that its
  // data reached then come as libtiff decoded them, and those that it did not reach are made of
  // samples all 0xFF in the library modes and 0 in the RGBA one (or, in rows read a scanline at a
  // time, of what libtiff left of the row that failed).
  LibtiffRows(InputFile& file, const TiffImageInfo& info, bool stopOnError);
  LibtiffRows(const LibtiffRows&) = delete;
  ~LibtiffRows();

  // Writes the next `rowCount` rows of the page, `rowBytes` apart.
  void Read(uint8_t* rows, uint32_t rowCount, uint64_t rowBytes);

  // Passes over as many of the next rows, up to `rowCount`, as are known to be the one written to
  // `row`: those of strips of a row that share the data of the one delivered before, and, in
  // tolerant mode, those of a strip or row of tiles past the rows that its data reaches. Answers
  // how many.
  uint32_t ReadRepeated(uint8_t* row, uint32_t rowCount);

 private:
  bool IsRgba() const { return info_.mode == DecodeMode::kRgba; }
  uint32_t Width() const { return info_.grid.image.width; }
  uint64_t BandRowBytes() const { return info_.layout.PackedRowBytes(); }

  // Whether the delivered row `y` is known to be the one delivered before it.
  bool Repeats(uint32_t y) const;

  void DecodeRow(uint32_t y, uint8_t* row);
  void DecodeBand(uint32_t y);
  uint32_t DecodeTileRow(uint32_t top);
  // Decodes the rows of the tile at `origin` that lie in the image, of every plane, into
  // stored_. Answers how many of them its data reached.
  uint32_t DecodeTile(QUORPoint origin, uint32_t rows);
  // These three answer the end of the rows that they decoded.
  uint32_t DecodeStrip(uint32_t top);
  uint32_t DecodeWholeStrip(uint32_t top, uint32_t rows);
  // Writes the row `y` of `width` pixels from `x` of a strile that its data did not reach, with
  // `rows` such rows from it on, whose stored row of sampling blocks takes `blockRowBytes`.
  void ConvertPassedOver(uint32_t x, uint32_t y, uint32_t width, uint32_t rows,
                         uint64_t blockRowBytes, uint8_t* row);
  // Writes the row `y`, which the band or its filled rows hold.
  void CopyBandRow(uint32_t y, uint8_t* row) const;
  // Reads with `read`, which answers libtiff's result, and fills what it could not read. Answers
  // whether it read.
  template <class Reading>
  bool Attempt(std::span<uint8_t> stored, Reading read);
  // Turns stored samples of a piece of `size` at (x, y) into delivered ones, `deliveredWidth`
  // pixels apart; `planes` holds each plane's.
  void Convert(const std::array<const uint8_t*, kMaxComponents>& planes, uint64_t storedRowBytes,
               uint32_t x, uint32_t y, QUORDimension size, uint32_t deliveredWidth,
               uint8_t* delivered);
  void Finish(uint8_t* row) const;
  // Answers the room for `bytes` more at the band's end.
  uint8_t* GrowBand(uint64_t bytes);
  // What a stored sample that no data reached holds: the library modes deliver all ones, and the
  // RGBA conversion is handed zeros.
  uint8_t PassedOverSample() const { return IsRgba() ? 0 : 0xFF; }

  InputFile& file_;
  const TiffImageInfo& info_;
  const bool stopOnError_;
  const SamplePlacer placer_;
  uint32_t planeCount_;
  bool rowByRow_ = false;  // Strips of whole pixels, read a scanline at a time.
  // Strips read whole: subsampled YCbCr, which libtiff reads only so, and rows too wide to be
  // taken before their data has filled them.
  bool wholeStrips_ = false;
  uint16_t subsampledRows_ = 1;  // The rows of a sampling block of YCbCr.
  bool predicted_ = false;       // Whether libtiff decodes only whole rows.

  struct Rgba;
  std::unique_ptr<Rgba> rgba_;

  Bytes stored_;  // As libtiff delivers them: a scanline, a tile of each plane, or a strip.
  Bytes band_;    // Delivered rows from bandTop_ on.
  // A band of tiles holds the rows of each that its data reached, one tile after the other.
  struct TilePart {
    uint64_t offset;  // In band_.
    uint32_t rows;    // That it holds; the row after them is the one of those passed over.
  };
  Vector<TilePart> tiles_;
  uint32_t bandTop_ = 0;
  uint32_t bandEnd_ = 0;
  // The rows from bandEnd_ to filledEnd_ are all filledRow_: those of a strip or a row of tiles
  // that its data does not reach, in tolerant mode.
  uint32_t filledEnd_ = 0;
  Bytes filledRow_;
  // In rows read a scanline at a time, those of a strip after one that failed, in tolerant mode:
  // libtiff is not asked again, and they are all passedRow_, finished.
  uint32_t passedFrom_ = 0;
  uint32_t passedEnd_ = 0;
  Bytes passedRow_;
  uint32_t next_ = 0;      // The next row to deliver.
  uint32_t lastRead_ = 0;  // The row that a band last delivered.
};

}  // namespace QUOR::Impl::Tiff
