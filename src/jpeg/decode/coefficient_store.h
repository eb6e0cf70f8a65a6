#pragma once

#include <memory>

#include "jpeg/allocator.h"
#include "jpeg/decode/frame.h"

namespace GXJPEG::Impl::inline Decoding {

// The coefficients of a whole frame, which several scans build up. An MCU row comes into being,
// cleared, when a scan first reaches it, so that a stream that is cut short or claims more than it
// holds costs only what its data covers. Scans reach rows from the top down.
class CoefficientStore {
 public:
  // Where the clearing of new rows, mostly page faults, is shared out.
  struct Workers {
    const GXJPEGTaskScheduler& scheduler;
    const char* taskName;
    uint32_t lanes;
  };

  // Whether the store can lie in the buffer that the frame's full-size pixels will go to.
  static bool FitsInPlace(const Frame& frame, const GXJPEGPlaneDescriptor& pixels);

  // With `pixels`, it lies there in such a way that the pixels of an MCU row overwrite none of the
  // rows below it.
  CoefficientStore(const Frame& frame, const GXJPEGPlaneDescriptor* pixels, const Workers& workers);

  // For a scan, which from now on holds the row.
  Block* McuRow(uint32_t mcuRow) {
    Reach(mcuRow);
    return rows_[mcuRow];
  }
  // For a progressive frame; see McuRun.
  uint64_t* NonzeroMasks(uint32_t mcuRow) {
    Reach(mcuRow);
    return masks_[mcuRow];
  }
  // Once the scans are done. A row that none of them reached holds only zeros.
  const Block* Coefficients(uint32_t mcuRow) const {
    return mcuRow < heldRows_ ? rows_[mcuRow] : zeros_;
  }

 private:
  struct Slab : JPEGAllocator {
    AlignedArray<Block> blocks;
    std::unique_ptr<Slab> previous;
  };

  void PlaceRows(const Frame& frame, uint8_t* pixels);
  void Reach(uint32_t mcuRow) {
    if (mcuRow >= heldRows_) [[unlikely]]
      Hold(mcuRow);
  }
  void Hold(uint32_t mcuRow);
  void AddSlab();
  void Clear(uint32_t mcuRow);

  const size_t blocksPerRow_;
  const bool isInPlace_;
  const bool isProgressive_;
  const Workers workers_;
  uint32_t heldRows_ = 0;
  size_t heldBytes_ = 0;
  Array<Block*> rows_;
  Array<uint64_t*> masks_;
  std::unique_ptr<Slab> lastSlab_;
  AlignedArray<Block> zeroRow_;
  const Block* zeros_;
};

}  // namespace GXJPEG::Impl::inline Decoding
