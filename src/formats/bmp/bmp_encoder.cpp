/*
 * Writes an uncompressed BMP in a single pass from what the host has set. The setters check and
 * store; the write call then checks that the settings fit together, settles the layout and emits
 * headers, optional colour table and rows in that order. Size and bit depth must therefore be set
 * before it, and for indices the palette too.
 */
#include "formats/bmp/bmp_encoder.h"

#include "base/byte_reader.h"
#include "formats/bmp/bmp_header.h"
#include "formats/bmp/dib_rows.h"

namespace QUOR::Impl {
namespace {

constexpr uint32_t kColorTableBytes = 4 * kMaxPaletteEntries;

}  // namespace

void BmpEncoder::SetCommonColorBitDepth(uint32_t bitDepth) {
  Require(bitDepth == 8, eQUORErrorInvalidArgument);
  hasBitDepth_ = true;
}

void BmpEncoder::SetColorSpace(QUORColorSpace colorSpace) {
  Require(colorSpace == eQUORColorSpaceRGB || colorSpace == eQUORColorSpaceIndexed,
          eQUORErrorUnsupportedColorSpace);
  indexed_ = colorSpace == eQUORColorSpaceIndexed;
}

void BmpEncoder::SetPaletteInfo(const PaletteInfo& palette) {
  Require(palette.entryCount <= kMaxPaletteEntries, eQUORErrorInvalidArgument);
  // A view, not a copy: the host's entries must stay in place until the pixels are written.
  palette_ = ByteView(static_cast<const uint8_t*>(palette.entries), 3 * palette.entryCount);
}

void BmpEncoder::SetPixelPartInfo(uint32_t part, const PixelPartInfo& info) {
  Require(part == 0 && (info.componentCount == 1 || info.componentCount == 3),
          eQUORErrorInvalidArgument);
  layout_ = HostLayout(info);
}

void BmpEncoder::WritePixelPartBuffers(SourceBuffers buffers) {
  const uint8_t* const pixels = buffers[0];
  Require(!IsEmpty(size_), eQUORErrorFailed);
  Require(hasBitDepth_, eQUORErrorUnsupportedBitDepth);
  Require(!indexed_ || (palette_ && !IsRedFirst(layout_)), eQUORErrorFailed);
  // Comes before WriteHeaders, which casts both sides to signed 32 bits.
  CheckedDibSize(size_.width, size_.height);

  const PixelLayout layout = layout_.Resolve(size_, indexed_ ? 1 : 3, 8);
  // Indices take one byte from each source pixel, so the headers get 8 * 1 = 8 bits; colours give
  // 8 * 3 = 24.
  const PixelShuffle shuffle = indexed_ ? PixelShuffle{layout.BytesPerPixel(), 1, {layout.order[0]}}
                                        : ShuffleToDibColors(layout, IsRedFirst(layout_));
  WriteHeaders(8 * shuffle.targetBytes);
  if (palette_) WriteColorTable();
  WriteDibRows(stream_, {layout, pixels}, shuffle);
  stream_.Flush();
}

void BmpEncoder::WriteHeaders(uint32_t bitsPerPixel) {
  stream_.Write(AsBytes("BM"));
  stream_.WriteU32LE(0);  // The file's size, which readers do without.
  stream_.WriteU32LE(0);  // Reserved.
  // Has to count the table exactly when WritePixelPartBuffers writes it, which is whenever a
  // palette was set, even with 24-bit pixels.
  stream_.WriteU32LE(kBmpFileHeaderSize + DibInfoHeader::kSize + (palette_ ? kColorTableBytes : 0));
  DibInfoHeader{.width = static_cast<int32_t>(size_.width),
                .height = static_cast<int32_t>(size_.height),
                .bitsPerPixel = static_cast<uint16_t>(bitsPerPixel)}
      .Write(stream_);
}

void BmpEncoder::WriteColorTable() {
  constexpr PixelShuffle kToEntry = {3, 4, {2, 1, 0, PixelShuffle::kConstant}};
  // Entries that the host did not give stay zero, as the pixel offset counts a full table.
  std::array<uint8_t, kColorTableBytes> table{};
  kToEntry.Apply(palette_->data(), table.data(), palette_->size() / 3);
  stream_.Write(table);
}

}  // namespace QUOR::Impl
