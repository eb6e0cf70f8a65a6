#pragma once

// JPEG strips and rows of tiles too tall to be decoded whole for a resampler. Each strile of a row
// has an engine of its own, and all of them decode the same few MCU rows in turn, so that what is
// held follows the rows delivered rather than the rows a strile claims. The engines are the ones
// that decode striles whole, and make the same samples.

#include <memory>
#include <optional>

#include "formats/tiff/jpeg_strile.h"
#include "formats/tiff/samples.h"

namespace QUOR::Impl::Tiff {

class JpegBands {
 public:
  // Opens the striles of the first row. Throws eQUORErrorFailed for data that does not fit its
  // place. With `stopOnError`, damage fails at once; otherwise the rows of a strile past those that
  // its data reached are made of samples all 0xFF, as in the strips that libtiff decodes.
  JpegBands(InputFile& file, const TiffImageInfo& info, Reduction reduction, bool stopOnError);
  JpegBands(const JpegBands&) = delete;
  ~JpegBands();

  // The rows that the striles decode at once, which divide every batch read but the last.
  uint32_t BatchRows() const { return batchRows_; }

  // Writes the next `rowCount` rows of the reduced page, `rowBytes` apart.
  void Read(uint8_t* rows, uint32_t rowCount, uint64_t rowBytes);
  // Passes over the next rows, up to `rowCount`, of a row of striles whose data has all ended, and
  // writes the one they all are to `row`. Answers how many.
  uint32_t ReadRepeated(uint8_t* row, uint32_t rowCount);

 private:
  struct Part;

  uint32_t ReducedStrileHeight() const { return reduction_.Apply(info_.grid.strile.height); }
  void OpenRow(uint32_t top);
  // Decodes the next batch of each strile whose data goes on.
  void DecodeBatch();
  void WriteRow(uint32_t y, uint8_t* row) const;

  InputFile& file_;
  const TiffImageInfo& info_;
  const Reduction reduction_;
  const bool stopOnError_;
  const SamplePlacer placer_;
  QUORDimension reduced_;  // The page.
  Bytes passedOver_;       // The stored row of a strile that no data reached.
  uint32_t batchRows_ = 0;
  Vector<std::unique_ptr<Part>> parts_;  // One for each strile of the current row.
  uint32_t rowTop_ = 0;                  // The current row of striles, reduced.
  uint32_t rowEnd_ = 0;
  uint32_t batchTop_ = 0;  // The rows that the parts hold.
  uint32_t batchEnd_ = 0;
  uint32_t next_ = 0;  // The next row to deliver.
};

}  // namespace QUOR::Impl::Tiff
