/*
 * Readies the host's pixels for an encoder, by scaling them to the target size and by turning the
 * host's description of its buffer into a checked layout. The description is stored first and
 * resolved once size and depth are known; both ways of resolving end by comparing the layout with
 * the host's byte count.
 */
#include "core/encoder.h"

#include <algorithm>

namespace QUOR::Impl {

PixelView Encoder::ResampleSourceIfNeeded(const PixelView& source, AlphaFiltering alpha) {
  if (!targetSize_.AppliesTo(source.layout.size)) return source;
  const PixelLayout target =
      PixelLayout::Packed(targetSize_.size, source.layout.componentCount, source.layout.bitDepth);
  resampled_ = Buffer<uint8_t>(target.TotalBytes());
  ResampleImage(source, target, resampled_.data(), targetSize_.method, alpha);
  return {target, resampled_.data()};
}

HostLayout::HostLayout(const PixelPartInfo& info)
    : componentCount(info.componentCount),
      bitsPerPixel(info.bitsPerPixel),
      rowBytes(info.bytesPerRow),
      totalBytes(info.totalBytes) {
  // Comes before the copy, which would otherwise run past the end of the order. Entries beyond the
  // count keep their natural order.
  Require(componentCount <= kMaxComponents, eQUORErrorInvalidArgument);
  std::copy_n(info.componentOrder, componentCount, order.begin());
}

PixelLayout HostLayout::Resolve(QUORDimension size, uint32_t components, uint32_t bitDepth) const {
  RequireDescribed();
  PixelLayout layout = PixelLayout::Packed(size, components, bitDepth, order);
  // Set before the default row size is worked out, so that such a row has room for the filler.
  if (bitsPerPixel != 0) layout.bitsPerPixel = bitsPerPixel;
  layout.rowBytes = rowBytes != 0 ? rowBytes : layout.PackedRowBytes();
  Require(layout.IsConsistent(), eQUORErrorInvalidArgument);
  RequireCovered(layout);
  return layout;
}

PixelLayout HostLayout::ResolveStrictly(QUORDimension size, uint32_t bitDepth) const {
  RequireDescribed();
  const uint32_t pixelBytes = bitsPerPixel / 8;
  // Three components of 8 bits need 3 bytes, so 24 bits per pixel pass and 32 fail. The 64-bit
  // product cannot wrap.
  Require(!IsEmpty(size) && pixelBytes != 0 &&
              pixelBytes == uint64_t{componentCount} * bitDepth / 8 && rowBytes != 0,
          eQUORErrorFailed);
  PixelLayout layout = PixelLayout::Packed(size, componentCount, bitDepth, order);
  layout.rowBytes = rowBytes;
  Require(rowBytes >= layout.PackedRowBytes(), eQUORErrorInvalidArgument);
  RequireCovered(layout);
  return layout;
}

void HostLayout::RequireCovered(const PixelLayout& layout) const {
  Require(layout.CoveredBytes() <= *totalBytes, eQUORErrorInvalidArgument);
}

}  // namespace QUOR::Impl
