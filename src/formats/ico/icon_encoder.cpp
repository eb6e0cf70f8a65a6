#include "formats/ico/icon_encoder.h"

#include "formats/bmp/dib_rows.h"
#include "formats/ico/icon_directory.h"

namespace QUOR::Impl {
namespace {

constexpr uint32_t kMaxSide = 255;

// A bitmap cannot be grey without a palette, nor have alpha with one.
PixelShuffle ShuffleGreyToColors(const PixelLayout& host) {
  const uint32_t grey = host.order[0];
  const uint32_t alpha = host.order[1];
  return {host.BytesPerPixel(), host.componentCount + 2, {grey, grey, grey, alpha}};
}

}  // namespace

void IconEncoder::SetImageSize(QUORDimension size) {
  Require(size.width <= kMaxSide && size.height <= kMaxSide, eQUORErrorInvalidArgument);
  size_ = size;
}

void IconEncoder::SetCommonColorBitDepth(uint32_t bitDepth) {
  Require(bitDepth == 8, eQUORErrorUnsupportedBitDepth);
}

void IconEncoder::SetColorSpace(QUORColorSpace colorSpace) {
  Require(colorSpace == eQUORColorSpaceRGB || colorSpace == eQUORColorSpaceGrey,
          eQUORErrorUnsupportedColorSpace);
  grey_ = colorSpace == eQUORColorSpaceGrey;
}

void IconEncoder::SetTransparencyType(QUORTransparencyType type) {
  Require(type == eQUORTransparencyNone || type == eQUORTransparencyAlpha,
          eQUORErrorInvalidArgument);
  if (type == eQUORTransparencyAlpha) hasAlpha_ = true;
}

void IconEncoder::SetPixelPartInfo(uint32_t part, const PixelPartInfo& info) {
  Require(part == 0 && info.componentCount == HostComponentCount(), eQUORErrorInvalidArgument);
  layout_ = HostLayout(info);
}

void IconEncoder::WritePixelPartBuffers(SourceBuffers buffers) {
  const uint8_t* const pixels = buffers[0];
  Require(!IsEmpty(size_), eQUORErrorFailed);
  const PixelLayout layout = layout_.Resolve(size_, HostComponentCount(), 8);
  const PixelShuffle shuffle =
      grey_ ? ShuffleGreyToColors(layout) : ShuffleToDibColors(layout, IsRedFirst(layout_));
  const Bytes opaqueMask(DibRowBytes(size_.width, 1) * size_.height);

  WriteHeaders(static_cast<uint16_t>(8 * shuffle.targetBytes),
               static_cast<uint32_t>(opaqueMask.size()));
  WriteDibRows(stream_, {layout, pixels}, shuffle);
  stream_.Write(opaqueMask);
  stream_.Flush();
}

void IconEncoder::WriteHeaders(uint16_t bitsPerPixel, uint32_t maskBytes) {
  const auto colorBytes =
      static_cast<uint32_t>(DibRowBytes(size_.width, bitsPerPixel) * size_.height);
  WriteIconDirectory(stream_, size_, bitsPerPixel, DibInfoHeader::kSize + colorBytes + maskBytes);
  DibInfoHeader{.width = static_cast<int32_t>(size_.width),
                .height = static_cast<int32_t>(2 * size_.height),  // The mask counts too.
                .bitsPerPixel = bitsPerPixel,
                .imageBytes = colorBytes}
      .Write(stream_);
}

}  // namespace QUOR::Impl
