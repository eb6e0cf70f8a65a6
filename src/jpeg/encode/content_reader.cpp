/*
 * Collects rows until there are enough for the consumer, then passes on whole MCU rows, those from
 * the buffer first and the rest straight from the caller's memory. Rows that do not fill an MCU
 * row wait in the buffer for the next call, except at the image's end, where the last MCU row may
 * be short.
 */
#include "jpeg/encode/content_reader.h"

#include <algorithm>

namespace GXJPEG::Impl::inline Encoding {
namespace {

GXJPEGPlaneDescriptor SkipRows(GXJPEGPlaneDescriptor rows, uint32_t count) {
  for (uint32_t c = 0; c < rows.planeCount; ++c) rows.planes[c] += count * rows.rowStride;
  return rows;
}

}  // namespace

Band Bands::operator[](uint32_t index) const {
  return {.planes = index < bufferedCount ? SkipRows(buffered, index * mcuHeight)
                                          : SkipRows(direct, (index - bufferedCount) * mcuHeight),
          .mcuRow = firstMcuRow + index};
}

JPEGBufferedContentReader::JPEGBufferedContentReader(const Frame& frame, const Kernels& kernels,
                                                     uint32_t leastBands)
    : frame_(frame),
      kernels_(kernels),
      capacity_(std::clamp(leastBands, 1u, frame.mcuRows) * frame.McuHeight()) {}

void JPEGBufferedContentReader::AddRows(const GXJPEGPlaneDescriptor& rows, uint32_t count,
                                        BandConsumer& consumer) {
  const uint32_t mcuHeight = frame_.McuHeight();
  // A multiple of the MCU height, because what stays buffered after a handover starts on an MCU
  // row.
  const uint32_t firstRow = rowsReceived_ - rowsBuffered_;
  count = std::min(count, frame_.height - rowsReceived_);
  rowsReceived_ += count;
  const bool isLast = rowsReceived_ == frame_.height;
  if (!isLast && rowsBuffered_ + count < capacity_) return Keep(rows, count);

  // Only what completes the buffer's last MCU row is copied now, and only what is left over later.
  const uint32_t topUp =
      std::min(count, QUOR::Impl::RoundUp(rowsBuffered_, mcuHeight) - rowsBuffered_);
  Keep(rows, topUp);
  // With MCUs of 16 rows, a capacity of 64, 40 rows buffered and 60 arriving before the end, 8
  // complete the third buffered MCU row, 48 go directly as three more, and 4 are left over.
  const uint32_t leftOver = isLast ? 0 : (count - topUp) % mcuHeight;
  consumer.Encode({.firstMcuRow = firstRow / mcuHeight,
                   .count = CeilDivide(rowsReceived_ - leftOver - firstRow, mcuHeight),
                   .mcuHeight = mcuHeight,
                   .bufferedCount = CeilDivide(rowsBuffered_, mcuHeight),
                   .buffered = buffer_,
                   .direct = SkipRows(rows, topUp)});
  // The buffer is refilled from here on, so the consumer must be done with its rows when Encode
  // returns.
  rowsBuffered_ = 0;
  Keep(SkipRows(rows, count - leftOver), leftOver);
}

void JPEGBufferedContentReader::Keep(const GXJPEGPlaneDescriptor& rows, uint32_t count) {
  const size_t width = frame_.width;
  // Memory is taken only once a row has to be kept. Its size follows from the first call's
  // planeCount, so later calls must bring the same number of planes.
  if (count > 0 && memory_.empty()) {
    memory_ = Array<uint8_t>(rows.planeCount * width * capacity_);
    buffer_ = {.columnStride = 1, .rowStride = frame_.width, .planeCount = rows.planeCount};
    for (uint32_t c = 0; c < rows.planeCount; ++c) {
      buffer_.planes[c] = memory_.data() + c * width * capacity_;
    }
  }
  for (uint32_t y = 0; y < count; ++y, ++rowsBuffered_) {
    for (uint32_t c = 0; c < rows.planeCount; ++c) {
      kernels_.gather(rows.planes[c] + y * rows.rowStride, rows.columnStride, width, width,
                      buffer_.planes[c] + rowsBuffered_ * width);
    }
  }
}

}  // namespace GXJPEG::Impl::inline Encoding
