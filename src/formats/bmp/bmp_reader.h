#pragma once

#include "formats/bmp/bmp_header.h"
#include "formats/bmp/dib_rows.h"
#include "formats/bmp/run_length_decoder.h"

namespace QUOR::Impl {

// What a file's pixels are to become.
struct BmpOutput {
  bool IsIndexed() const { return layout.componentCount == 1; }

  PixelLayout layout;                 // Of the whole image.
  std::optional<uint8_t> addedAlpha;  // Without it, a fourth component is the file's.
};

// Reads the pixels of a BMP file once, band by band in the order of the file.
class BmpReader {
 public:
  // The stream stands at the pixels. The header and the output must outlive the reader.
  BmpReader(InputStream& stream, const BmpHeader& header, const BmpOutput& output);

  // Writes the next rows so that the image is the right way up. A failure is final.
  void ReadRows(uint8_t* band, uint32_t rowCount);

  // Passes over the next rows, up to `rowCount`, that run-length data leaves blank, and writes one
  // of them. Answers how many; 0 where the next row is not blank.
  uint32_t ReadRepeatedRows(uint8_t* row, uint32_t rowCount);

  uint32_t RowsLeft() const { return rowsLeft_; }

  // Whether ReadRowsFromTop works on this stream.
  bool ReadsFromTop() const;
  // For a bottom-up bitmap that a resampler reads from the top down: writes the image's rows from
  // `firstRow` on. Stored rows are found by their offsets; run-length coded ones through a first
  // pass that notes where each starts, which the data's length bounds.
  void ReadRowsFromTop(uint8_t* rows, uint32_t firstRow, uint32_t rowCount);
  uint32_t ReadRepeatedRowsFromTop(uint8_t* row, uint32_t firstRow, uint32_t rowCount);

 private:
  struct RowMark {
    uint64_t position;
    DibRunLengthDecoder::RowStart start;
  };

  void MarkRunLengthRows();
  bool IsBlankFromTop(uint32_t row) const;
  void DecodeBlankRow(uint8_t* row);
  void PrepareRows();
  void ReadBand(uint8_t* band, uint32_t rowCount);
  void ReadRow(uint8_t* row);
  void DecodeRunLengthRow(uint8_t* row);
  void ZeroPadding(uint8_t* row) const;

  InputStream& stream_;
  const BmpHeader& header_;
  const BmpOutput& output_;
  DibRunLengthDecoder runLength_;
  // These two grow with the width, which a header may lie about, so the first band makes them.
  Buffer<uint8_t> stored_;
  std::optional<DibColorConverter> colors_;
  uint32_t rowsLeft_;
  Vector<RowMark> rowMarks_;  // In the order of the file, up to the end of the bitmap.
  Failure failure_;
};

}  // namespace QUOR::Impl
