#include "formats/tiff/raw_reader.h"

#include "base/zlib_stream.h"
#include "formats/tiff/jpeg_strile.h"
#include "formats/tiff/samples.h"
#include "formats/tiff/whole_inflater.h"
#include "threading/parallel_for.h"

namespace QUOR::Impl::Tiff {
namespace {

// Rows are inflated about so many bytes at a time: enough for zlib's fast loop, and few enough to
// be still in the cache when they are placed. A strip or tile that needs its own room is inflated
// in one call only if it fits in as much.
constexpr uint64_t kInflateBytes = 256 * 1024;

// Striles are read until they hold so many pixels for each thread, and then decoded together.
constexpr uint64_t kBatchPixelsPerThread = 512 * 1024;
constexpr uint64_t kMaxBatchStrilesPerThread = 256;

struct TiffDecodeTask {
  Bytes storage;
  std::span<uint8_t> data;
  QUORDimension size;  // Of the part inside the image, reduced.
  uint8_t* output;
};

// What a thread keeps from one task to the next.
struct TaskScratch {
  Bytes bytes;
  WholeInflater inflater;
};

// Decompresses striles. It never calls libtiff once it is made, so any thread may.
class StrileDecoder {
 public:
  StrileDecoder(const InputFile& file, const TiffImageInfo& info, Reduction reduction);

  uint64_t OutputRowBytes() const { return outputRowBytes_; }

  // `scratch` is the calling thread's own.
  void Decode(const TiffDecodeTask& task, TaskScratch& scratch) const {
    if (IsEmpty(task.size)) return;
    info_.IsJpeg() ? JpegTask(task, scratch.bytes) : InflateTask(task, scratch);
  }

 private:
  void InflateTask(const TiffDecodeTask& task, TaskScratch& scratch) const;
  // Inflates with zlib, a part at a time.
  void StreamTask(const TiffDecodeTask& task, Bytes& scratch) const;
  void JpegTask(const TiffDecodeTask& task, Bytes& scratch) const;
  uint64_t StoredRowBytes() const {
    return uint64_t{info_.grid.strile.width} * info_.samplesPerPixel;
  }
  // What the scratch of one inflation holds; a whole strile goes through it only if it fits.
  uint64_t RowsPerInflation() const { return kInflateBytes / StoredRowBytes() + 1; }
  bool InflatesInPlace() const {
    return placer_.IsCopy() && info_.grid.strile.width == info_.grid.image.width;
  }
  // Undoes the predictor and delivers `rows` rows of a strile. `stored` may be `output` itself.
  void DeliverInflatedRows(uint8_t* stored, uint8_t* output, uint64_t rows, uint32_t width) const;
  // `stored` may be `output` itself.
  void DeliverRow(const uint8_t* stored, uint8_t* output, uint32_t width) const;

  const TiffImageInfo& info_;
  SamplePlacer placer_;
  Reduction reduction_;
  uint64_t outputRowBytes_;
  ByteView jpegTables_;
  uint16_t predictor_ = PREDICTOR_NONE;
  bool reversedBits_ = false;
};

StrileDecoder::StrileDecoder(const InputFile& file, const TiffImageInfo& info, Reduction reduction)
    : info_(info),
      placer_(info),
      reduction_(reduction),
      outputRowBytes_(info.layout.Resized(reduction.Apply(info.grid.image)).rowBytes) {
  if (info.IsJpeg()) {
    jpegTables_ = file.Blob(TIFFTAG_JPEGTABLES);
  } else {
    predictor_ = file.StoredField<uint16_t>(TIFFTAG_PREDICTOR, PREDICTOR_NONE);
    Require(predictor_ <= PREDICTOR_HORIZONTAL, eQUORErrorFailed);
    reversedBits_ = file.Field<uint16_t>(TIFFTAG_FILLORDER) == FILLORDER_LSB2MSB;
  }
}

void StrileDecoder::InflateTask(const TiffDecodeTask& task, TaskScratch& scratch) const {
  if (reversedBits_) TIFFReverseBits(task.data.data(), static_cast<tmsize_t>(task.data.size()));
  const uint64_t rowBytes = StoredRowBytes();
  const uint64_t neededBytes = rowBytes * task.size.height;
  if (InflatesInPlace()) {
    if (scratch.inflater.Inflate(task.data, {task.output, neededBytes}, neededBytes)) {
      return DeliverInflatedRows(task.output, task.output, task.size.height, task.size.width);
    }
  } else if (info_.grid.strile.height <= RowsPerInflation()) {
    // A tile of the last row holds rows below the image, and libdeflate cannot stop early.
    scratch.bytes.resize(rowBytes * info_.grid.strile.height);
    if (scratch.inflater.Inflate(task.data, scratch.bytes, neededBytes)) {
      return DeliverInflatedRows(scratch.bytes.data(), task.output, task.size.height,
                                 task.size.width);
    }
  }
  // Damaged data, or a stream longer than its room, fails or is cut as zlib always did.
  StreamTask(task, scratch.bytes);
}

void StrileDecoder::StreamTask(const TiffDecodeTask& task, Bytes& scratch) const {
  const uint64_t rowBytes = StoredRowBytes();
  const bool inPlace = InflatesInPlace();
  const uint64_t rowsAtOnce = std::min<uint64_t>(RowsPerInflation(), task.size.height);
  if (!inPlace) scratch.resize(rowsAtOnce * rowBytes);

  Inflater inflater;
  ByteView compressed = task.data;
  uint8_t* output = task.output;
  for (uint64_t rowsLeft = task.size.height; rowsLeft != 0;) {
    const uint64_t rows = std::min(rowsAtOnce, rowsLeft);
    uint8_t* stored = inPlace ? output : scratch.data();
    inflater.Fill(compressed, {stored, rows * rowBytes});
    DeliverInflatedRows(stored, output, rows, task.size.width);
    output += rows * outputRowBytes_;
    rowsLeft -= rows;
  }
}

void StrileDecoder::DeliverInflatedRows(uint8_t* stored, uint8_t* output, uint64_t rows,
                                        uint32_t width) const {
  const uint64_t rowBytes = StoredRowBytes();
  for (uint64_t y = 0; y < rows; ++y, stored += rowBytes, output += outputRowBytes_) {
    const uint8_t* samples = stored;
    if (predictor_ == PREDICTOR_HORIZONTAL) {
      // Summing up is then the copy.
      uint8_t* const summed = placer_.IsCopy() ? output : stored;
      UndoHorizontalPredictor(stored, summed, width, info_.samplesPerPixel);
      samples = summed;
    }
    DeliverRow(samples, output, width);
  }
}

void StrileDecoder::JpegTask(const TiffDecodeTask& task, Bytes& scratch) const {
  JpegStrile strile(task.data, jpegTables_, reduction_);
  Require(strile.Fits(info_, task.size), eQUORErrorFailed);

  const PixelLayout decoded = PixelLayout::Packed(strile.DecodedSize(), info_.samplesPerPixel);
  const bool inPlace = placer_.IsCopy() && decoded.size == task.size;
  if (!inPlace) scratch.resize(decoded.TotalBytes());
  uint8_t* const stored = inPlace ? task.output : scratch.data();
  const uint64_t rowBytes = inPlace ? outputRowBytes_ : decoded.rowBytes;

  strile.Decode(info_.photometric, stored, rowBytes);
  for (uint32_t y = 0; y < task.size.height; ++y) {
    DeliverRow(stored + y * rowBytes, task.output + y * outputRowBytes_, task.size.width);
  }
}

void StrileDecoder::DeliverRow(const uint8_t* stored, uint8_t* output, uint32_t width) const {
  if (stored != output) placer_.PlaceRow(stored, output, width);
  FixUpRow(info_, output, width);
}

size_t BatchSize(const StrileGrid& grid) {
  const uint64_t strilePixels = uint64_t{grid.strile.width} * grid.strile.height;
  return GetProcessorCount() *
         std::clamp<uint64_t>(kBatchPixelsPerThread / strilePixels, 1, kMaxBatchStrilesPerThread);
}

}  // namespace

void DecodeRawStriles(InputFile& file, const TiffImageInfo& info, Range rows, Reduction reduction,
                      uint8_t* pixels) {
  const StrileGrid& grid = info.grid;
  const StrileDecoder decoder(file, info, reduction);
  const uint64_t first = rows.first / grid.strile.height * grid.Across();
  const uint64_t end = CeilDivide(rows.end, grid.strile.height) * grid.Across();

  Vector<TiffDecodeTask> tasks(std::min<uint64_t>(BatchSize(grid), end - first));
  Vector<TaskScratch> scratches(GXThreading::ParallelSlots(tasks.size()));
  for (uint64_t next = first; next < end;) {
    const size_t count = std::min<uint64_t>(tasks.size(), end - next);
    for (TiffDecodeTask& task : std::span(tasks).first(count)) {
      const auto [size, origin] = grid.Visible(next);
      task.data = file.ReadRawStrile(CheckedCast<uint32_t>(next++, eQUORErrorFailed), task.storage);
      task.size = reduction.Apply(size);
      task.output = pixels + reduction.Apply(origin.y - rows.first) * decoder.OutputRowBytes() +
                    size_t{reduction.Apply(origin.x)} * info.layout.BytesPerPixel();
    }
    const QUORError outcome = CatchError([&] {
      GXThreading::ParallelFor("TiffDecode", count, [&](size_t i, size_t slot) {
        decoder.Decode(tasks[i], scratches[slot]);
      });
    });
    Require(outcome == eQUORErrorNone, eQUORErrorFailed);
  }
}

}  // namespace QUOR::Impl::Tiff
