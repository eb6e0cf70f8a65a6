/*
 * Reads stored or run-length coded BMP rows and turns them into the output's layout. ReadRows goes
 * through the file in its own order, while the FromTop methods seek so that a bottom-up image
 * comes out from its top row. Both ways share a scratch row and a colour converter made on first
 * use. A failure is kept and thrown again by later reads, and rowsLeft_ changes only after a read
 * succeeds.
 */
#include "formats/bmp/bmp_reader.h"

#include <algorithm>

namespace QUOR::Impl {

BmpReader::BmpReader(InputStream& stream, const BmpHeader& header, const BmpOutput& output)
    : stream_(stream),
      header_(header),
      output_(output),
      runLength_(stream, header.format.bitsPerPixel),
      rowsLeft_(header.format.size.height) {}

void BmpReader::ReadRows(uint8_t* band, uint32_t rowCount) {
  // After a failure the stream stands somewhere inside a band.
  failure_.Rethrow();
  failure_ = CatchFailure([&] { ReadBand(band, rowCount); });
  failure_.Rethrow();
  // Once the data has marked the end of the bitmap there is nothing more to read, so the count
  // drops to 0 even if the height has rows left.
  rowsLeft_ = runLength_.HasEnded() ? 0 : rowsLeft_ - rowCount;
}

uint32_t BmpReader::ReadRepeatedRows(uint8_t* row, uint32_t rowCount) {
  failure_.Rethrow();
  if (!header_.IsRunLengthCoded()) return 0;
  const DibRunLengthDecoder::RowStart start = runLength_.NextRowStart();
  const uint32_t repeats = start.ended ? rowCount : std::min(rowCount, start.blankRows);
  if (repeats == 0) return 0;
  failure_ = CatchFailure([&] { DecodeBlankRow(row); });
  failure_.Rethrow();
  // DecodeBlankRow overwrote the decoder's state, so it is put back less the rows passed over: of
  // 5 blank rows with a rowCount of 3, 3 are answered and 2 stay pending.
  runLength_.StartRowAt({.blankRows = start.ended ? start.blankRows : start.blankRows - repeats,
                         .startColumn = start.startColumn,
                         .ended = start.ended});
  rowsLeft_ = runLength_.HasEnded() ? 0 : rowsLeft_ - repeats;
  return repeats;
}

bool BmpReader::ReadsFromTop() const {
  return stream_.HasSeek() && (!header_.IsRunLengthCoded() || stream_.HasGetPosition());
}

void BmpReader::ReadRowsFromTop(uint8_t* rows, uint32_t firstRow, uint32_t rowCount) {
  failure_.Rethrow();
  failure_ = CatchFailure([&] {
    const uint32_t height = header_.format.size.height;
    if (!header_.IsRunLengthCoded()) {
      // Image row r is stored row height - 1 - r. With height 10, firstRow 2 and rowCount 3,
      // stored rows 5 to 7 are read, and ReadBand turns them round into image rows 2 to 4.
      const uint64_t firstStored = height - firstRow - rowCount;
      Require(stream_.SeekTo(header_.pixelOffset + firstStored * header_.format.RowBytes()),
              eQUORErrorEndOfData);
      return ReadBand(rows, rowCount);
    }
    MarkRunLengthRows();
    for (uint32_t i = 0; i < rowCount; ++i) {
      uint8_t* const row = rows + size_t{i} * output_.layout.rowBytes;
      const uint32_t stored = height - 1 - (firstRow + i);
      // The marks stop where the bitmap ended, so a row beyond them has no data and is blank.
      if (stored >= rowMarks_.size()) {
        DecodeBlankRow(row);
        continue;
      }
      Require(stream_.SeekTo(rowMarks_[stored].position), eQUORErrorEndOfData);
      // The position alone is not enough: blank rows or a start column may carry over from earlier
      // data.
      runLength_.StartRowAt(rowMarks_[stored].start);
      DecodeRunLengthRow(row);
    }
  });
  failure_.Rethrow();
  rowsLeft_ = header_.format.size.height - firstRow - rowCount;
}

uint32_t BmpReader::ReadRepeatedRowsFromTop(uint8_t* row, uint32_t firstRow, uint32_t rowCount) {
  failure_.Rethrow();
  if (!header_.IsRunLengthCoded()) return 0;
  uint32_t repeats = 0;
  failure_ = CatchFailure([&] {
    MarkRunLengthRows();
    while (repeats < rowCount && IsBlankFromTop(firstRow + repeats)) ++repeats;
    if (repeats != 0) DecodeBlankRow(row);
  });
  failure_.Rethrow();
  rowsLeft_ = header_.format.size.height - firstRow - repeats;
  return repeats;
}

bool BmpReader::IsBlankFromTop(uint32_t row) const {
  const uint32_t stored = header_.format.size.height - 1 - row;
  if (stored >= rowMarks_.size()) return true;
  const DibRunLengthDecoder::RowStart& start = rowMarks_[stored].start;
  return start.ended || start.blankRows != 0;
}

// Puts the decoder in the ended state to get a blank row, so a caller that goes on decoding must
// set the real state again.
void BmpReader::DecodeBlankRow(uint8_t* row) {
  PrepareRows();
  runLength_.StartRowAt({.blankRows = 0, .startColumn = 0, .ended = true});
  DecodeRunLengthRow(row);
}

// Once, from the start of the pixels.
void BmpReader::MarkRunLengthRows() {
  if (!rowMarks_.empty()) return;
  Require(stream_.SeekTo(header_.pixelOffset), eQUORErrorEndOfData);
  PrepareRows();
  for (uint32_t row = 0; row < header_.format.size.height && !runLength_.HasEnded(); ++row) {
    rowMarks_.push_back({stream_.Tell(), runLength_.NextRowStart()});
    runLength_.DecodeRow(stored_);
  }
}

void BmpReader::PrepareRows() {
  const DibFormat& format = header_.format;
  if (!stored_.empty()) return;
  stored_ = Buffer<uint8_t>(header_.IsRunLengthCoded() ? format.size.width : format.RowBytes());
  if (!output_.IsIndexed()) colors_.emplace(format, output_.layout, output_.addedAlpha);
}

void BmpReader::ReadBand(uint8_t* band, uint32_t rowCount) {
  PrepareRows();
  for (uint32_t i = 0; i < rowCount; ++i) {
    // The first row read from a bottom-up file is the lowest, so in a band of 3 it goes to row 2.
    uint8_t* const row = band + (header_.bottomUp ? rowCount - 1 - i : i) * output_.layout.rowBytes;
    if (header_.IsRunLengthCoded()) {
      DecodeRunLengthRow(row);
    } else {
      ReadRow(row);
    }
  }
}

void BmpReader::ReadRow(uint8_t* row) {
  // The output row has the file's own packing and stride here, so it needs neither conversion nor
  // the scratch row.
  if (output_.layout.bitDepth < 8) {
    return stream_.ReadExact(row, output_.layout.rowBytes, eQUORErrorEndOfData);
  }
  stream_.ReadExact(stored_.data(), stored_.size(), eQUORErrorEndOfData);
  if (colors_) return colors_->ConvertRow(stored_.data(), row);
  UnpackSamples(stored_.data(), header_.format.bitsPerPixel, row, output_.layout.size.width);
  ZeroPadding(row);
}

void BmpReader::DecodeRunLengthRow(uint8_t* row) {
  runLength_.DecodeRow(stored_);
  if (colors_) return colors_->ExpandIndices(stored_.data(), row);
  std::ranges::copy(stored_, row);
  ZeroPadding(row);
}

void BmpReader::ZeroPadding(uint8_t* row) const {
  std::fill(row + output_.layout.PackedRowBytes(), row + output_.layout.rowBytes, 0);
}

}  // namespace QUOR::Impl
