#pragma once

#include <memory>

#include "jpeg/allocator.h"
#include "jpeg/decode/frame.h"

namespace GXJPEG::Impl::inline Decoding {

// The coefficients of a whole frame, which several scans build up. Each MCU row must be cleared
// before the first scan.
class CoefficientStore {
 public:
  // Whether the store can lie in the buffer that the frame's full-size pixels will go to.
  static bool FitsInPlace(const Frame& frame, const GXJPEGPlaneDescriptor& pixels);

  // With `pixels`, it lies there in such a way that the pixels of an MCU row overwrite none of the
  // rows below it.
  CoefficientStore(const Frame& frame, const GXJPEGPlaneDescriptor* pixels);

  void Clear(uint32_t mcuRow);
  Block* McuRow(uint32_t mcuRow) { return rows_[mcuRow]; }
  // For a progressive frame; see McuRun.
  uint64_t* NonzeroMasks(uint32_t mcuRow) { return &nonzero_[mcuRow * blocksPerRow_]; }

 private:
  struct Slab : JPEGAllocator {
    AlignedArray<Block> blocks;
    std::unique_ptr<Slab> previous;
  };

  void PlaceRows(const Frame& frame, uint8_t* pixels);
  void AllocateRows();

  size_t blocksPerRow_;
  Array<Block*> rows_;
  std::unique_ptr<Slab> lastSlab_;
  Array<uint64_t> nonzero_;
};

}  // namespace GXJPEG::Impl::inline Decoding
