#pragma once

// Turns rows that arrive in any numbers into whole MCU rows.

#include <cstdint>

#include "jpeg/allocator.h"
#include "jpeg/encode/color_converter.h"

namespace GXJPEG::Impl::inline Encoding {

// Consecutive MCU rows: first some from the reader's buffer, then some from the caller's.
struct Bands {
  Band operator[](uint32_t index) const;

  uint32_t firstMcuRow;
  uint32_t count;
  uint32_t mcuHeight;
  uint32_t bufferedCount;
  GXJPEGPlaneDescriptor buffered;
  GXJPEGPlaneDescriptor direct;
};

class BandConsumer : public JPEGAllocator {
 public:
  virtual ~BandConsumer() = default;
  // Takes the next MCU rows. With the last it writes all that is left of the scans.
  virtual void Encode(const Bands& bands) = 0;
};

class JPEGBufferedContentReader {
 public:
  // Rows are held back until they make `leastBands` MCU rows, so that a caller who brings few at a
  // time still keeps every thread busy.
  JPEGBufferedContentReader(const Frame& frame, const Kernels& kernels, uint32_t leastBands);

  uint32_t RowsReceived() const { return rowsReceived_; }

  // Rows beyond the image's end are ignored.
  void AddRows(const GXJPEGPlaneDescriptor& rows, uint32_t count, BandConsumer& consumer);

 private:
  void Keep(const GXJPEGPlaneDescriptor& rows, uint32_t count);

  const Frame& frame_;
  const Kernels& kernels_;
  uint32_t capacity_;  // In rows.
  Array<uint8_t> memory_;
  GXJPEGPlaneDescriptor buffer_ = {};
  uint32_t rowsBuffered_ = 0;
  uint32_t rowsReceived_ = 0;
};

}  // namespace GXJPEG::Impl::inline Encoding
