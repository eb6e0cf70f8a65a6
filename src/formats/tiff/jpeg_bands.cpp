/*
 * Delivers a JPEG page from top to bottom while holding one batch of decoded rows for each strile
 * of the current row. Read copies out of the batch, decodes another when it is used up, and opens
 * the next striles at rowEnd_. ReadRepeated moves the same position, next_, so the two can be
 * mixed but neither can go back. All rows are counted in the reduced page, and batchTop_ <= next_
 * <= batchEnd_ <= rowEnd_ holds between calls.
 */
#include "formats/tiff/jpeg_bands.h"

#include "formats/tiff/samples.h"

namespace QUOR::Impl::Tiff {

// A strile of the current row and what its engine last decoded.
struct JpegBands::Part : QUORBase {
  Bytes data;
  std::optional<JpegStrile> strile;
  uint32_t x = 0;  // Reduced, as is the rest.
  uint32_t width = 0;
  uint32_t height = 0;  // Of what the engine decodes, which may pass the image's last row.
  uint64_t rowBytes = 0;
  Bytes batch;           // Its rows from batchTop_, as the engine makes them.
  uint32_t reached = 0;  // Rows of the strile from the top that its data reached, once it ended.
  bool hasEnded = false;
};

JpegBands::JpegBands(InputFile& file, const TiffImageInfo& info, Reduction reduction,
                     bool stopOnError)
    : file_(file),
      info_(info),
      reduction_(reduction),
      stopOnError_(stopOnError),
      placer_(info),
      reduced_(reduction.Apply(info.grid.image)) {
  // As wide as a full strile, the most that WriteRow takes from it for one part.
  passedOver_.assign(uint64_t{reduction.Apply(info.grid.strile.width)} * info.samplesPerPixel,
                     0xFF);
  OpenRow(0);
}

JpegBands::~JpegBands() = default;

void JpegBands::OpenRow(uint32_t top) {
  const StrileGrid& grid = info_.grid;
  // `top` is the first row of a row of striles. With a reduced height of 128 and 3 striles across,
  // row 256 gives 256 / 128 * 3 = 6.
  const uint64_t first = uint64_t{top} / ReducedStrileHeight() * grid.Across();
  const ByteView tables = file_.Blob(TIFFTAG_JPEGTABLES);
  parts_.resize(grid.Across());
  for (uint64_t i = 0; i < parts_.size(); ++i) {
    // Each part has storage of its own, since all striles of the row are open at once.
    auto part = std::make_unique<Part>();
    const auto [size, origin] = grid.Visible(first + i);
    const QUORDimension visible = reduction_.Apply(size);
    const ByteView data =
        file_.ReadRawStrile(CheckedCast<uint32_t>(first + i, eQUORErrorFailed), part->data);
    JpegStrile& strile = part->strile.emplace(data, tables, reduction_);
    Require(strile.Fits(info_, visible), eQUORErrorFailed);
    strile.BeginRows(info_.photometric);
    // Every batch is one for each engine.
    if (batchRows_ == 0) batchRows_ = strile.BatchRows();
    // The first strile opened sets the batch for the whole page. After a batch of 16 rows an
    // engine that makes 8 is accepted; after 8, one that makes 16 is not.
    Require(batchRows_ % strile.BatchRows() == 0, eQUORErrorFailed);
    part->x = reduction_.Apply(origin.x);
    part->width = visible.width;
    part->height = strile.DecodedSize().height;
    part->rowBytes = uint64_t{strile.DecodedSize().width} * info_.samplesPerPixel;
    parts_[i] = std::move(part);
  }
  // An empty batch, so that Read decodes before it writes anything.
  rowTop_ = batchTop_ = batchEnd_ = top;
  rowEnd_ = std::min(top + ReducedStrileHeight(), reduced_.height);
}

void JpegBands::DecodeBatch() {
  batchTop_ = next_;
  batchEnd_ = std::min(next_ + batchRows_, rowEnd_);
  for (const std::unique_ptr<Part>& part : parts_) {
    // An ended part can be left alone: `reached` lies no further than the batch in which the data
    // ended, so every later row comes from passedOver_.
    if (part->hasEnded) continue;
    JpegStrile& strile = *part->strile;
    const uint32_t finished = strile.FinishedRows();
    // The last batch may be short: a strile of 40 rows in batches of 16 gives 16, 16 and 8.
    const uint32_t rows = std::min(batchRows_, part->height - finished);
    // Grows with the rows decoded, never past one batch.
    part->batch.resize(rows * part->rowBytes);
    if (strile.DecodeRows(part->batch.data(), part->rowBytes, rows) == eGXJPEGErrorNone) continue;
    Require(!stopOnError_, eQUORErrorFailed);
    part->hasEnded = true;
    // Rows of earlier batches are already delivered, so the count is kept within this batch
    // whatever the engine reports.
    part->reached = std::clamp(strile.FinishedRows(), finished, finished + rows);
  }
}

// The caller must not ask for more rows than the page has left, or OpenRow would look for striles
// below the grid.
void JpegBands::Read(uint8_t* rows, uint32_t rowCount, uint64_t rowBytes) {
  for (uint32_t i = 0; i < rowCount; ++i, ++next_) {
    if (next_ == batchEnd_) {
      if (next_ == rowEnd_) OpenRow(next_);
      DecodeBatch();
    }
    WriteRow(next_, rows + i * rowBytes);
  }
}

uint32_t JpegBands::ReadRepeated(uint8_t* row, uint32_t rowCount) {
  const bool passesOver = std::ranges::all_of(parts_, [&](const std::unique_ptr<Part>& part) {
    return part->hasEnded && next_ - rowTop_ >= part->reached;
  });
  // 0 sends the caller back to Read. At rowEnd_ the parts still describe the row just finished, so
  // they say nothing about the next one.
  if (next_ != batchEnd_ || next_ == rowEnd_ || !passesOver) return 0;
  const uint32_t count = std::min(rowCount, rowEnd_ - next_);
  WriteRow(next_, row);
  next_ += count;
  // Leaves the batch empty at the new position, so a following Read starts with DecodeBatch or
  // OpenRow.
  batchTop_ = batchEnd_ = next_;
  return count;
}

void JpegBands::WriteRow(uint32_t y, uint8_t* row) const {
  const uint32_t bytesPerPixel = info_.layout.BytesPerPixel();
  for (const std::unique_ptr<Part>& part : parts_) {
    uint8_t* const delivered = row + uint64_t{part->x} * bytesPerPixel;
    const bool isReached = !part->hasEnded || y - rowTop_ < part->reached;
    const uint8_t* stored =
        isReached ? part->batch.data() + (y - batchTop_) * part->rowBytes : passedOver_.data();
    placer_.PlaceRow(stored, delivered, part->width);
    FixUpRow(info_, delivered, part->width);
  }
}

}  // namespace QUOR::Impl::Tiff
