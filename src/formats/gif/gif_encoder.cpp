/*
 * Checks and keeps what the host sets for a GIF image, then turns its pixels into one frame of
 * palette indices and hands that to the writer. Setters run first and pixels come last, because
 * size, layout, palette and frame control are only put together in WritePixelPartBuffers.
 * One-component pixels are taken as indices into the host's palette. Pixels of three or four
 * components are mapped to that palette, or to one built from their own colours.
 */
#include "formats/gif/gif_encoder.h"

#include <bit>
#include <cstring>

#include "imaging/palette/mapping.h"
#include "imaging/palette/palette.h"

namespace QUOR::Impl {
namespace {

// Stands in the control extension of a frame without transparency.
constexpr uint8_t kUnusedIndex = 0xFF;

// The host's values are signed numbers in unsigned arguments.
bool IsNegative(uint32_t value) { return value > INT32_MAX; }

}  // namespace

// The format stores each side in 16 bits. An empty size passes here and is refused when the pixels
// arrive.
void GifEncoder::SetImageSize(QUORDimension size) {
  Require(size.width <= UINT16_MAX && size.height <= UINT16_MAX, eQUORErrorInvalidArgument);
  size_ = size;
}

// Checked but not kept, as are the colour space and the transparency type: the component count of
// the pixel part decides how pixels are read.
void GifEncoder::SetCommonColorBitDepth(uint32_t bitDepth) {
  Require(bitDepth == 8, eQUORErrorInvalidArgument);
}

void GifEncoder::SetColorSpace(QUORColorSpace colorSpace) {
  Require(colorSpace == eQUORColorSpaceIndexed || colorSpace == eQUORColorSpaceRGB,
          eQUORErrorUnsupportedColorSpace);
}

void GifEncoder::SetPaletteInfo(const PaletteInfo& info) {
  const uint32_t count = info.entryCount;
  // A GIF table is described by its bits, so the count must be a power of two and at least 4. For
  // 16 entries, countr_zero gives 4 bits.
  Require(
      std::has_single_bit(count) && count >= 1u << Gif::kMinRootBits && count <= kMaxPaletteEntries,
      eQUORErrorInvalidArgument);
  Require(info.componentsPerEntry == sizeof(Rgb) && info.reserved == 0 &&
              info.bitsPerComponent == 8 && info.entries != nullptr,
          eQUORErrorInvalidArgument);
  // The assignment blacks out all entries before the copy, so a shorter palette keeps nothing of a
  // longer one before it.
  table_ = {.bits = static_cast<uint32_t>(std::countr_zero(count))};
  std::memcpy(table_->colors.data(), info.entries, count * sizeof(Rgb));
}

void GifEncoder::SetPaletteTransparencyType(QUORTransparencyType type) {
  Require(type == eQUORTransparencyNone || type == eQUORTransparencySingleIndex,
          eQUORErrorInvalidArgument);
}

void GifEncoder::SetPaletteFullyTransparentIndex(uint32_t index) {
  // A host's -1 arrives as 0xFFFFFFFF and means no transparent index.
  transparentIndex_ = IsNegative(index) ? std::nullopt : std::optional(index);
}

void GifEncoder::SetPixelPartInfo(uint32_t part, const PixelPartInfo& info) {
  const uint32_t count = info.componentCount;
  Require(part == 0 && (count == 1 || count == 3 || count == 4), eQUORErrorInvalidArgument);
  host_ = HostLayout(info);
}

void GifEncoder::SetMetaDataIntegerValue(QUORFormatType format, uint32_t key, uint32_t value) {
  Require(format == eQUORFormatGIF && !IsNegative(value), eQUORErrorInvalidArgument);
  switch (key) {
    case eQUORGifValueDelay:
      delay_ = static_cast<uint16_t>(value);
      break;
    case eQUORGifValueDisposal:
      Require(value <= eQUORGifDisposalRestorePrevious, eQUORErrorInvalidArgument);
      disposal_ = static_cast<QUORGifDisposal>(value);
      break;
    case eQUORGifValueLoopCount:
      // The writer puts the loop count in the file header, so it has to be set before the first
      // frame is written. Delay and disposal go out with each frame instead, and hold until they
      // are set again.
      writer_.SetLoopCount(static_cast<uint16_t>(value));
      break;
    default:
      ThrowQUORError(eQUORErrorInvalidArgument);
  }
}

void GifEncoder::WritePixelPartBuffers(SourceBuffers buffers) {
  const uint8_t* pixels = buffers.Only();
  Require(!IsEmpty(size_), eQUORErrorFailed);
  const PixelView source = {SourceLayout(), pixels};
  // These bytes are written as they are, so they mean nothing without the host's palette.
  if (source.layout.componentCount == 1) {
    Require(table_.has_value(), eQUORErrorFailed);
    return WriteFrame(source, *table_);
  }

  const PixelLayout layout = PixelLayout::Packed(size_, 1);
  Buffer<uint8_t> indices(layout.TotalBytes());
  const PaletteRecord palette = MapColors(source, indices.data());
  // Comes before WriteFrame, which reads the member: a palette made here brings its own
  // transparent index, while the host's palette keeps the host's.
  if (!table_) transparentIndex_ = palette.transparentIndex;
  // A built palette is written with 8 bits, however few colours it uses.
  WriteFrame({layout, indices.data()}, table_.value_or(Gif::Palette{8, palette.colors}));
}

PixelLayout GifEncoder::SourceLayout() const {
  // The layout is resolved only now, so the host may set the size and the pixel part in either
  // order.
  const PixelLayout layout = host_.Resolve(size_, host_.componentCount, 8);
  Require(layout.componentCount != 1 || layout.bitsPerPixel == 8, eQUORErrorInvalidArgument);
  return layout;
}

// Answers with the palette that it has mapped to: the host's, or one made for these colours.
PaletteRecord GifEncoder::MapColors(const PixelView& colors, uint8_t* indices) const {
  if (table_) {
    const PaletteRecord palette = {.colors = table_->colors,
                                   .entryCount = table_->EntryCount(),
                                   .transparentIndex = transparentIndex_};
    MapPixelsToPalette(colors, palette, indices);
    return palette;
  }

  ColorHistogram histogram;
  histogram.AddPixels(colors);
  const PaletteRecord palette = BuildPalette(histogram);
  // The dither is kept for images whose colours call for a palette of full size; those that need
  // less are mapped directly.
  if (PaletteSizeChooser(histogram) < kMaxPaletteEntries) {
    MapPixelsToPalette(colors, palette, indices);
  } else {
    PaletteDither(colors, palette, indices);
  }
  return palette;
}

void GifEncoder::WriteFrame(const PixelView& indices, const Gif::Palette& table) {
  // The setter takes an index of up to INT32_MAX, so whether it fits the format's single byte is
  // checked here.
  writer_.WriteFrame(indices, table,
                     {.delay = delay_,
                      .disposal = disposal_,
                      .hasTransparency = transparentIndex_.has_value(),
                      .transparentIndex = CheckedCast<uint8_t>(
                          transparentIndex_.value_or(kUnusedIndex), eQUORErrorFailed)});
}

}  // namespace QUOR::Impl
