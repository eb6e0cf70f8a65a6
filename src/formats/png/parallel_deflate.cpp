/*
 * Cuts the image into bands of three rows, compresses a batch of them on several threads and joins
 * the results in order on the calling thread. Each slot has a BandCompressor of its own, which
 * filters and deflates one band at a time into that band's part of a shared output buffer.
 * BandJoiner then drops the repeated zlib headers, combines the checksums and gathers the bytes
 * into chunks.
 */
#include "formats/png/parallel_deflate.h"

#include <memory>

#include "base/byte_order.h"
#include "base/zlib_stream.h"
#include "formats/png/row_packer.h"
#include "threading/parallel_for.h"

namespace QUOR::Impl {
namespace {

constexpr uint32_t kRowsPerBand = 3;
constexpr size_t kChunkSize = 8192;
constexpr size_t kZlibHeaderSize = 2;
constexpr size_t kZlibTrailerSize = 4;
// Processors idle while the last bands of a batch finish, so a batch gives each of them many.
constexpr size_t kBatchBytesPerProcessor = 2 << 20;

struct CompressedBand {
  std::span<uint8_t> bytes;  // A zlib stream that, but for the last band, stops at a sync flush.
  uint32_t checksum;         // The Adler-32 of the filtered rows.
  size_t filteredSize;
};

// What one thread needs to compress band after band.
class BandCompressor : public QUORBase {
 public:
  BandCompressor(const PixelView& image, std::span<const RowFilter> filters, int level)
      : height_(image.layout.size.height),
        filters_(filters),
        rows_(image),
        zeroRow_(Buffer<uint8_t>::Zeroed(rows_.RowBytes())),
        filtered_(kRowsPerBand * (1 + rows_.RowBytes())),
        deflater_(level) {}

  CompressedBand Compress(uint32_t firstRow, std::span<uint8_t> room) {
    const uint32_t endRow = std::min(firstRow + kRowsPerBand, height_);
    const ByteView filtered = FilterRows(firstRow, endRow);
    // Only the last band ends the deflate data. The others stop on a whole byte, so that the next
    // band's blocks can follow by plain concatenation.
    const auto flush = endRow == height_ ? Deflater::Flush::kFinish : Deflater::Flush::kToByte;
    return {deflater_.Compress(filtered, room, flush), deflater_.Checksum(), filtered.size()};
  }

 private:
  ByteView FilterRows(uint32_t firstRow, uint32_t endRow) {
    // The filters look at the row above, so a band packs the last row of the band before it again.
    // That keeps bands independent of each other. Row 0 is filtered against zeros, as PNG demands.
    const uint8_t* above = firstRow == 0 ? zeroRow_.data() : rows_.Row(firstRow - 1);
    size_t size = 0;
    for (uint32_t y = firstRow; y < endRow; ++y) {
      const uint8_t* row = rows_.Row(y);
      FilterRow({row, above, rows_.RowBytes(), rows_.BytesPerPixel()}, filters_, &filtered_[size]);
      size += 1 + rows_.RowBytes();
      above = row;
    }
    return {filtered_.data(), size};
  }

  uint32_t height_;
  std::span<const RowFilter> filters_;
  RowPacker rows_;
  Buffer<uint8_t> zeroRow_;
  Buffer<uint8_t> filtered_;
  Deflater deflater_;
};

// Makes one stream of the bands: the first one's header, everybody's blocks, and one checksum.
class BandJoiner {
 public:
  BandJoiner(size_t bandCount, const std::function<void(ByteView)>& writeChunk)
      : bandCount_(bandCount), writeChunk_(writeChunk) {
    pending_.reserve(kChunkSize);
  }

  void Append(const CompressedBand& band) {
    const std::span<uint8_t> piece = band.bytes.subspan(joined_ == 0 ? 0 : kZlibHeaderSize);
    // The order of the bands matters here, and the size is that of the filtered rows before
    // compression, not of the deflated bytes.
    checksum_ = adler32_combine(checksum_, band.checksum, static_cast<z_off_t>(band.filteredSize));
    const bool isLast = ++joined_ == bandCount_;
    // The last band closes with the checksum of its own rows alone, which gives way to that of the
    // whole image, most significant byte first.
    if (isLast) StoreBE<uint32_t>(piece.last(kZlibTrailerSize).data(), checksum_);

    // With 5000 bytes pending, a piece of 4000 would make 9000, so the 5000 go out first and the
    // 4000 wait. A piece above 8192 also gets here, which leaves nothing pending ahead of it when
    // it is written directly as one chunk.
    if (pending_.size() + piece.size() > kChunkSize) WritePending();
    if (piece.size() > kChunkSize) {
      writeChunk_(piece);
    } else {
      pending_.insert(pending_.end(), piece.begin(), piece.end());
    }
    if (isLast) WritePending();
  }

 private:
  void WritePending() {
    if (!pending_.empty()) writeChunk_(pending_);
    pending_.clear();
  }

  size_t bandCount_;
  const std::function<void(ByteView)>& writeChunk_;
  size_t joined_ = 0;
  uLong checksum_ = adler32(0, nullptr, 0);
  Bytes pending_;
};

}  // namespace

void DeflateInParallel(const PixelView& image, std::span<const RowFilter> filters, int level,
                       const std::function<void(ByteView)>& writeChunk) {
  const size_t bandCount = CeilDivide(image.layout.size.height, kRowsPerBand);
  // Room for the worst case of a full band; a shorter last band fits as well.
  const size_t capacity = Deflater::Bound(kRowsPerBand * (1 + RowPacker(image).RowBytes()));
  const size_t slots = GXThreading::ParallelSlots(bandCount);
  const size_t batchSize =
      std::min(bandCount, slots * CeilDivide(kBatchBytesPerProcessor, capacity));

  Vector<std::unique_ptr<BandCompressor>> compressors(slots);
  for (auto& compressor : compressors) {
    compressor = std::make_unique<BandCompressor>(image, filters, level);
  }
  Buffer<uint8_t> outputs(batchSize * capacity);
  Buffer<CompressedBand> bands(batchSize);
  BandJoiner joiner(bandCount, writeChunk);

  for (size_t first = 0; first < bandCount; first += batchSize) {
    const size_t count = std::min(batchSize, bandCount - first);
    GXThreading::ParallelFor("compressTask", count, [&](size_t i, size_t slot) {
      // Ten rows make four bands, starting at rows 0, 3, 6 and 9, the last with a single row.
      const auto firstRow = static_cast<uint32_t>((first + i) * kRowsPerBand);
      bands[i] = compressors[slot]->Compress(firstRow, {&outputs[i * capacity], capacity});
    });
    // The bands point into `outputs`, which the next batch overwrites, so they are all joined
    // before it starts.
    for (size_t i = 0; i < count; ++i) joiner.Append(bands[i]);
  }
}

}  // namespace QUOR::Impl
