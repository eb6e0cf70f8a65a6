#include "formats/ico/icon_bitmap_decoder.h"

#include "formats/bmp/dib_rows.h"

namespace QUOR::Impl {
namespace {

PixelLayout Padded(PixelLayout layout) {
  layout.rowBytes = DibRowBytes(layout.size.width, layout.bitsPerPixel);
  return layout;
}

// How much a header has beyond the info header's fields. Icons are careless with the size field, so
// it is believed only if it names a later version of the header for which the entry has room.
uint32_t HeaderExtension(const DibInfoHeader& header, const IconEntry& entry,
                         uint64_t leastPixelBytes) {
  constexpr uint32_t kVersion4Size = 108;
  constexpr uint32_t kVersion5Size = 124;
  const uint32_t size = header.headerSize;
  const bool isLater = size == kVersion4Size || size == kVersion5Size;
  return isLater && size + leastPixelBytes <= entry.size ? size - DibInfoHeader::kSize : 0;
}

}  // namespace

IconBitmapDecoder::IconBitmapDecoder(InputStream& stream, DecodeOptions& options,
                                     const IconEntry& entry, const DibInfoHeader& header)
    : Decoder(stream, options, eQUORFormatICO),
      bitmap_(header.bitsPerPixel),
      converts_(options.AsksForConversion()),
      dropsAlpha_(options.DropsAlpha()) {
  bitmap_.size = CheckedDibSize(header.width, header.height / 2);  // The mask counts too.
  // A 32-bit entry may leave out its mask, as its alpha says it all. Windows reads such an entry
  // as opaque where its alpha is, and some writers make them. Its size in the directory tells.
  const bool mayLackMask = bitmap_.bitsPerPixel == 32;
  const uint64_t colorBytes =
      bitmap_.ColorTableBytes(header.colorsUsed) + bitmap_.RowBytes() * bitmap_.size.height;
  const uint64_t maskBytes = MaskLayout().TotalBytes();
  const uint32_t extension =
      HeaderExtension(header, entry, colorBytes + (mayLackMask ? 0 : maskBytes));
  hasMask_ = !mayLackMask || entry.size != DibInfoHeader::kSize + extension + colorBytes;
  stream.Skip(extension);
  bitmap_.ReadColorTable(stream, header.colorsUsed);
  pixelOffset_ = uint64_t{entry.offset} + DibInfoHeader::kSize + extension +
                 bitmap_.ColorTableBytes(header.colorsUsed);
  description_ = Describe();
}

// Unconverted, the colours are followed by the mask, a component of its own in a part of its own.
PixelDescription IconBitmapDecoder::Describe() const {
  const PixelLayout colors = ColorLayout();
  const QUORComponentType colorType =
      colors.componentCount == 1 ? eQUORComponentIndex : eQUORComponentColor;
  PixelDescription description;
  for (uint32_t c = 0; c < colors.componentCount; ++c) {
    const bool isFourth = c == 3;
    const QUORComponentType fourth = converts_ ? eQUORComponentAlpha : eQUORComponentFiller;
    description.SetComponent(
        c, isFourth ? ComponentInfo(8, fourth) : ComponentInfo(colors.bitDepth, colorType));
  }
  if (!converts_) description.SetComponent(colors.componentCount, {1, eQUORComponentAlpha});
  description.channelOfComponent = colors.order;  // Both orders that occur are their own inverse.
  description.commonBitDepth = colors.bitDepth;
  description.sourceBitDepth = static_cast<uint8_t>(bitmap_.bitsPerPixel);
  const bool deliversIndices = !converts_ && bitmap_.IsIndexed();
  if (deliversIndices) description.colorSpace = eQUORColorSpaceIndexed;
  if (converts_ && !dropsAlpha_) description.transparency = eQUORTransparencyAlpha;
  if (!converts_) {
    description.packing = {deliversIndices ? eQUORPackingPlanar : eQUORPackingColorsAndMask, 2};
  }

  description.hasPalette = bitmap_.IsIndexed();
  // Deeper bitmaps may carry a table too, but none of their pixels is an index.
  description.palette = std::nullopt;
  if (bitmap_.IsIndexed() && bitmap_.PaletteSize() != 0) {
    description.palette = DescribePalette(bitmap_.palette.data(), bitmap_.ReportedPaletteSize());
  }
  description.ListPaletteChannels();
  // No entry is reported as the fully transparent one: the query fails, rather than answering
  // that there is none as the formats without transparent entries do.
  description.transparentIndexQuery = TransparentIndexRule::kRefuse;
  return description;
}

PixelLayout IconBitmapDecoder::ColorLayout() const {
  const QUORDimension size = bitmap_.size;
  const uint32_t bits = bitmap_.bitsPerPixel;
  if (converts_) return Padded(PixelLayout::Packed(size, dropsAlpha_ ? 3 : 4));
  if (bitmap_.IsIndexed()) return Padded(PixelLayout::Packed(size, 1, bits));

  PixelLayout stored =
      PixelLayout::Packed(size, bits == 32 ? 4 : 3, bits == 16 ? 5 : 8, kBlueFirstOrder);
  stored.bitsPerPixel = bits;
  return Padded(stored);
}

PixelLayout IconBitmapDecoder::MaskLayout() const {
  return Padded(PixelLayout::Packed(bitmap_.size, 1, 1));
}

PixelLayout IconBitmapDecoder::GetNativePixelPartInfo(uint32_t part) {
  // Asking for one part too many gets the last again.
  CheckedIndex(part, GetPackingInfo().partCount + 1);
  return converts_ || part == 0 ? ColorLayout() : MaskLayout();
}

void IconBitmapDecoder::FillImagePixelPartBuffers(TargetBuffers buffers) {
  Require(buffers.size() >= GetPackingInfo().partCount && buffers.size() <= 2,
          eQUORErrorInvalidArgument);
  stream_.SeekTo(pixelOffset_);
  if (converts_) {
    ConvertColors(buffers[0]);
    ApplyMask(buffers[0]);
  } else {
    ReadStoredRows(ColorLayout(), buffers[0]);
    if (hasMask_) {
      ReadStoredRows(MaskLayout(), buffers[1]);
    } else {
      std::fill_n(buffers[1], MaskLayout().TotalBytes(), 0);
    }
  }
}

void IconBitmapDecoder::ReadStoredRows(const PixelLayout& layout, uint8_t* rows) {
  for (uint32_t y = layout.size.height; y-- > 0;) {
    stream_.ReadExact(rows + y * layout.rowBytes, layout.rowBytes, eQUORErrorEndOfData);
  }
}

void IconBitmapDecoder::ConvertColors(uint8_t* pixels) {
  const PixelLayout layout = ColorLayout();
  std::optional<uint8_t> alpha;
  if (bitmap_.bitsPerPixel != 32) alpha = static_cast<uint8_t>(options_.transparencyValue);
  DibColorConverter converter(bitmap_, layout, alpha);
  Buffer<uint8_t> stored(bitmap_.RowBytes());

  for (uint32_t y = layout.size.height; y-- > 0;) {
    uint8_t* const row = pixels + y * layout.rowBytes;
    stream_.ReadExact(stored.data(), stored.size(), eQUORErrorEndOfData);
    converter.ConvertRow(stored.data(), row);
    std::fill(row + layout.PackedRowBytes(), row + layout.rowBytes, 0);
  }
}

// The mask is read even if alpha is dropped, so that the options never decide whether a file is
// whole.
void IconBitmapDecoder::ApplyMask(uint8_t* pixels) {
  if (!hasMask_) return;
  const size_t width = bitmap_.size.width;
  Buffer<uint8_t> stored(MaskLayout().rowBytes);
  Buffer<uint8_t> transparent(width);
  for (uint32_t y = bitmap_.size.height; y-- > 0;) {
    stream_.ReadExact(stored.data(), stored.size(), eQUORErrorEndOfData);
    if (dropsAlpha_) continue;
    UnpackSamples(stored.data(), 1, transparent.data(), width);
    for (size_t x = 0; x < width; ++x) {
      if (transparent[x]) pixels[4 * (y * width + x) + 3] = 0;
    }
  }
}

}  // namespace QUOR::Impl
