#include "jpeg/decode/coefficient_store.h"

#include <algorithm>
#include <cstring>

#include "jpeg/exception.h"

namespace GXJPEG::Impl {
namespace {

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
    : blocksPerRow_(frame.blocksPerMcuRow), rowPitch_(blocksPerRow_) {
  for (const Component& component : frame.Components()) {
    const size_t blockCount = size_t{component.blocksPerLine} * component.v * frame.mcusDown;
    Require(blockCount * kBlockSize < UINT32_MAX, eGXJPEGErrorInsufficientMemory);
  }
  if (pixels != nullptr) {
    uint8_t* const start =
        pixels->planes[0] + sizeof(int16_t) * kBlockSide * frame.componentCount * frame.width;
    first_ = reinterpret_cast<Block*>(start - reinterpret_cast<uintptr_t>(start) % alignof(Block));
    rowPitch_ = InPlaceRowPitch(frame);
  } else {
    blocks_ = AlignedArray<Block>(blocksPerRow_ * frame.mcusDown);
    first_ = blocks_.data();
  }
  if (frame.IsProgressive()) nonzero_ = Array<uint64_t>(blocksPerRow_ * frame.mcusDown);
}

void CoefficientStore::Clear(uint32_t mcuRow) {
  std::memset(McuRow(mcuRow), 0, blocksPerRow_ * sizeof(Block));
  if (!nonzero_.empty()) std::fill_n(NonzeroMasks(mcuRow), blocksPerRow_, 0);
}

}  // namespace GXJPEG::Impl
