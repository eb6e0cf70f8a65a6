#include "jpeg/decode/coefficient_store.h"

#include <algorithm>
#include <cstring>

#include "base/checked.h"
#include "jpeg/decode/pipeline.h"
#include "jpeg/exception.h"

namespace GXJPEG::Impl::inline Decoding {
namespace {

// Allocators keep freed blocks of up to 32 MB for the next image. A larger one comes fresh from the
// system every time, and faulting its pages in can take longer than all the decoding.
constexpr size_t kSlabBytes = 30 << 20;
// The first slab. Each later one is as large as all before it, up to kSlabBytes, so that the slabs
// stay few, and what is held stays within twice what the scans have reached, or this.
constexpr size_t kFirstSlabBytes = 1 << 20;

// In place, each MCU row gets room for all components at full resolution.
size_t InPlaceRowPitch(const Frame& frame) {
  return size_t{frame.componentCount} * frame.mcusAcross * frame.maxH * frame.maxV;
}

}  // namespace

bool CoefficientStore::FitsInPlace(const Frame& frame, const GXJPEGPlaneDescriptor& pixels) {
  const int64_t rowBytes = int64_t{pixels.columnStride} * frame.width;
  const int64_t maxStride = InPlaceRowPitch(frame) * sizeof(Block) / frame.McuHeight();
  const auto isInFirstPixel = [&](const uint8_t* plane) {
    const auto distance =
        reinterpret_cast<intptr_t>(plane) - reinterpret_cast<intptr_t>(pixels.planes[0]);
    return std::abs(distance) < pixels.columnStride;
  };
  return pixels.rowStride >= rowBytes && pixels.rowStride <= maxStride &&
         std::all_of(pixels.planes, pixels.planes + pixels.planeCount, isInFirstPixel);
}

CoefficientStore::CoefficientStore(const Frame& frame, const GXJPEGPlaneDescriptor* pixels,
                                   const Workers& workers)
    : blocksPerRow_(frame.blocksPerMcuRow),
      isInPlace_(pixels != nullptr),
      isProgressive_(frame.IsProgressive()),
      workers_(workers),
      rows_(frame.mcusDown),
      masks_(isProgressive_ ? frame.mcusDown : 0),
      zeroRow_(blocksPerRow_),
      zeros_(zeroRow_.data()) {
  for (const Component& component : frame.Components()) {
    const size_t blockCount = size_t{component.blocksPerLine} * component.v * frame.mcusDown;
    Require(blockCount * kBlockSize < UINT32_MAX, eGXJPEGErrorInsufficientMemory);
  }
  if (isInPlace_) PlaceRows(frame, pixels->planes[0]);
  std::memset(zeroRow_.data(), 0, blocksPerRow_ * sizeof(Block));
}

void CoefficientStore::PlaceRows(const Frame& frame, uint8_t* pixels) {
  uint8_t* start = pixels + sizeof(int16_t) * kBlockSide * frame.componentCount * frame.width;
  start -= reinterpret_cast<uintptr_t>(start) % alignof(Block);
  for (size_t row = 0; row < rows_.size(); ++row) {
    rows_[row] = reinterpret_cast<Block*>(start) + row * InPlaceRowPitch(frame);
  }
}

void CoefficientStore::Hold(uint32_t mcuRow) {
  const uint32_t first = heldRows_;
  while (heldRows_ <= mcuRow) AddSlab();
  Pipeline(workers_.scheduler, workers_.taskName, workers_.lanes)
      .ForEach(heldRows_ - first, [&](uint32_t row, uint32_t /*lane*/) { Clear(first + row); });
}

void CoefficientStore::AddSlab() {
  const size_t bytes = std::clamp(heldBytes_, kFirstSlabBytes, kSlabBytes);
  const size_t rowBytes = blocksPerRow_ * (sizeof(Block) + (isProgressive_ ? sizeof(uint64_t) : 0));
  const size_t count = std::clamp<size_t>(bytes / rowBytes, 1, rows_.size() - heldRows_);
  // One block from the allocator: the rows' coefficients, unless they lie in place, then their
  // masks.
  const size_t blockCount = isInPlace_ ? 0 : count * blocksPerRow_;
  const size_t maskCount = isProgressive_ ? count * blocksPerRow_ : 0;
  auto slab = std::make_unique<Slab>();
  slab->blocks = AlignedArray<Block>(
      blockCount + QUOR::Impl::CeilDivide(maskCount * sizeof(uint64_t), sizeof(Block)));
  Block* const blocks = slab->blocks.data();
  auto* const masks = reinterpret_cast<uint64_t*>(blocks + blockCount);
  for (size_t row = 0; row < count; ++row) {
    if (!isInPlace_) rows_[heldRows_ + row] = blocks + row * blocksPerRow_;
    if (isProgressive_) masks_[heldRows_ + row] = masks + row * blocksPerRow_;
  }
  slab->previous = std::move(lastSlab_);
  lastSlab_ = std::move(slab);
  heldRows_ += static_cast<uint32_t>(count);
  heldBytes_ += count * rowBytes;
}

void CoefficientStore::Clear(uint32_t mcuRow) {
  std::memset(rows_[mcuRow], 0, blocksPerRow_ * sizeof(Block));
  if (isProgressive_) std::fill_n(masks_[mcuRow], blocksPerRow_, 0);
}

}  // namespace GXJPEG::Impl::inline Decoding
