#include "jpeg/decode/coefficient_store.h"

#include <algorithm>
#include <cstring>

#include "jpeg/exception.h"

namespace GXJPEG::Impl::inline Decoding {
namespace {

// Allocators keep freed blocks of up to 32 MB for the next image. A larger one comes fresh from the
// system every time, and faulting its pages in can take longer than all the decoding.
constexpr size_t kSlabBytes = 30 << 20;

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

CoefficientStore::CoefficientStore(const Frame& frame, const GXJPEGPlaneDescriptor* pixels)
    : blocksPerRow_(frame.blocksPerMcuRow), rows_(frame.mcusDown) {
  for (const Component& component : frame.Components()) {
    const size_t blockCount = size_t{component.blocksPerLine} * component.v * frame.mcusDown;
    Require(blockCount * kBlockSize < UINT32_MAX, eGXJPEGErrorInsufficientMemory);
  }
  if (pixels != nullptr) {
    PlaceRows(frame, pixels->planes[0]);
  } else {
    AllocateRows();
  }
  if (frame.IsProgressive()) nonzero_ = Array<uint64_t>(blocksPerRow_ * frame.mcusDown);
}

void CoefficientStore::PlaceRows(const Frame& frame, uint8_t* pixels) {
  uint8_t* start = pixels + sizeof(int16_t) * kBlockSide * frame.componentCount * frame.width;
  start -= reinterpret_cast<uintptr_t>(start) % alignof(Block);
  for (size_t row = 0; row < rows_.size(); ++row) {
    rows_[row] = reinterpret_cast<Block*>(start) + row * InPlaceRowPitch(frame);
  }
}

void CoefficientStore::AllocateRows() {
  const size_t rowsPerSlab = std::max<size_t>(kSlabBytes / sizeof(Block) / blocksPerRow_, 1);
  for (size_t row = 0; row < rows_.size(); ++row) {
    if (row % rowsPerSlab == 0) {
      auto slab = std::make_unique<Slab>();
      slab->blocks = AlignedArray<Block>(std::min(rowsPerSlab, rows_.size() - row) * blocksPerRow_);
      slab->previous = std::move(lastSlab_);
      lastSlab_ = std::move(slab);
    }
    rows_[row] = lastSlab_->blocks.data() + row % rowsPerSlab * blocksPerRow_;
  }
}

void CoefficientStore::Clear(uint32_t mcuRow) {
  std::memset(McuRow(mcuRow), 0, blocksPerRow_ * sizeof(Block));
  if (!nonzero_.empty()) std::fill_n(NonzeroMasks(mcuRow), blocksPerRow_, 0);
}

}  // namespace GXJPEG::Impl::inline Decoding
