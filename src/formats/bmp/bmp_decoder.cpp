/*
 * Turns a BMP stream into host pixels. Construction settles the format up front: the header is
 * read, header and options choose the output layout, and the description is derived from the two.
 * Pixels then come in bands of at most bandRows_ rows, with the reader's count of rows left as the
 * record of progress. A resampled image skips the bands and takes one of three paths, depending on
 * the file's row order and on whether its rows can be reached from the top.
 */
#include "formats/bmp/bmp_decoder.h"

#include "quor/bmp.h"

namespace QUOR::Impl {
namespace {

BmpHeader Open(InputStream& stream, const DecodeOptions& options) {
  options.RequireInterleaved();
  return ReadBmpHeader(stream);
}

bool WantsColors(const DecodeOptions& options) {
  return options.AddsAlpha() || options.WantsRGB() || options.WantsPaletteColors();
}

// Run-length data decodes to one byte per index, so 4-bit RLE cannot be handed over packed.
// Otherwise an index keeps the file's bit depth and the row keeps the file's stride, which lets
// the reader put rows of less than 8 bits straight into the host's buffer.
PixelLayout IndexLayout(const BmpHeader& header, const DecodeOptions& options) {
  const DibFormat& format = header.format;
  if (options.WantsWholeBytes() || header.compression == DibCompression::kRle4) {
    return PixelLayout::Packed(format.size, 1);
  }
  PixelLayout stored = PixelLayout::Packed(format.size, 1, format.bitsPerPixel);
  stored.rowBytes = format.RowBytes();
  return stored;
}

// At depths other than 16 and 32 a fourth component appears only when alpha is added. With the
// by-depth option set, those two depths decide alone: 32 bits give four components and 16 give
// three.
bool HasFourthComponent(uint32_t bitsPerPixel, const DecodeOptions& options) {
  if (bitsPerPixel != 16 && bitsPerPixel != 32) return options.AddsAlpha();
  if (options.GetIntValue(eQUORFormatBMP, eQUORBmpOptionComponentsByDepth).value_or(0) != 0) {
    return bitsPerPixel == 32;
  }
  // What the file has there may be alpha or rubbish, so it survives no conversion.
  return options.AddsAlpha() ||
         !(WantsColors(options) || options.WantsWholeBytes() || options.DropsAlpha());
}

PixelLayout ColorLayout(const DibFormat& format, const DecodeOptions& options) {
  const bool reversed = options.ReversesColors() || options.colorSpace == eQUORColorSpaceOptionBGR;
  const bool redFirst = !reversed && (options.WantsRGB() || format.IsIndexed());
  ComponentOrder order = redFirst ? kNaturalOrder : kBlueFirstOrder;
  const uint32_t components = HasFourthComponent(format.bitsPerPixel, options) ? 4 : 3;
  if (components == 4 && options.alphaFirst) {
    // Each place moves up by one and 3 wraps round to 0, so the last component comes first.
    for (uint32_t c = 0; c < 4; ++c) order[c] = (order[c] + 1) % 4;
  }
  return PixelLayout::Packed(format.size, components, 8, order);
}

BmpOutput ChooseOutput(const BmpHeader& header, const DecodeOptions& options, bool resamples) {
  // Filtering indices would give noise.
  if (header.format.IsIndexed() && !WantsColors(options) && !resamples) {
    return {.layout = IndexLayout(header, options)};
  }
  BmpOutput output = {.layout = ColorLayout(header.format, options)};
  // The by-depth option can leave three components even where alpha was asked for, so the count is
  // tested as well.
  if (options.AddsAlpha() && output.layout.componentCount == 4) {
    output.addedAlpha = static_cast<uint8_t>(options.transparencyValue);
  }
  return output;
}

PixelDescription Describe(const BmpHeader& header, const BmpOutput& output) {
  const PixelLayout& layout = output.layout;
  PixelDescription description;
  if (output.IsIndexed()) {
    description.SetComponent(0, {layout.bitDepth, eQUORComponentIndex});
    description.colorSpace = eQUORColorSpaceIndexed;
  } else {
    // A fourth component is alpha only if it was added.
    const QUORComponentType fourth = output.addedAlpha ? eQUORComponentAlpha : eQUORComponentFiller;
    description.componentCount = layout.componentCount;
    description.SetChannelsFromPlaces(layout.order);
    for (uint32_t c = 0; c < layout.componentCount; ++c) {
      description.components[c] = {
          8, description.channelOfComponent[c] < 3 ? eQUORComponentColor : fourth};
    }
    if (output.addedAlpha) description.transparency = eQUORTransparencyAlpha;
  }
  description.commonBitDepth = layout.bitDepth;
  description.sourceBitDepth = static_cast<uint8_t>(header.format.bitsPerPixel);
  description.hasPalette = header.format.IsIndexed();
  description.palette = std::nullopt;
  if (description.hasPalette) {
    description.palette =
        DescribePalette(header.format.palette.data(), header.format.ReportedPaletteSize());
  }
  description.ListPaletteChannels();
  return description;
}

}  // namespace

const DecoderFormat kBmpFormat = {eQUORFormatBMP, {{{"BM"}}}, MakeDecoder<BmpDecoder>};

BmpDecoder::BmpDecoder(InputStream& stream, DecodeOptions& options)
    : Decoder(stream, options, eQUORFormatBMP),
      header_(Open(stream, options)),
      output_(ChooseOutput(header_, options, Resamples())),
      reader_(stream, header_, output_),
      bandRows_(header_.format.size.height) {
  description_ = Describe(header_, output_);
}

PixelLayout BmpDecoder::GetNativePixelPartInfo(uint32_t part) {
  CheckedIndex(part, 1);
  return Resamples() ? targetSize_.Delivered(output_.layout)
                     : output_.layout.WithHeight(NextBandRows());
}

void BmpDecoder::FillImagePixelPartBuffers(TargetBuffers buffers) {
  uint8_t* const destination = buffers.Only();
  Require(reader_.RowsLeft() != 0, eQUORErrorRowOutOfRange);
  if (!Resamples()) return reader_.ReadRows(destination, NextBandRows());
  if (!header_.bottomUp) {
    RowsFrom rows(
        [&](uint8_t* pixels, uint32_t rowCount) { reader_.ReadRows(pixels, rowCount); },
        [&](uint8_t* row, uint32_t rowCount) { return reader_.ReadRepeatedRows(row, rowCount); });
    return targetSize_.DeliverRows(output_.layout, destination, {&rows});
  }
  if (reader_.ReadsFromTop()) {
    uint32_t nextRow = 0;
    RowsFrom rows(
        [&](uint8_t* pixels, uint32_t rowCount) {
          // The exchange passes the old nextRow and advances it, because the reader has to be told
          // which row to start at.
          reader_.ReadRowsFromTop(pixels, std::exchange(nextRow, nextRow + rowCount), rowCount);
        },
        [&](uint8_t* row, uint32_t rowCount) {
          const uint32_t repeats = reader_.ReadRepeatedRowsFromTop(row, nextRow, rowCount);
          nextRow += repeats;
          return repeats;
        });
    return targetSize_.DeliverRows(output_.layout, destination, {&rows});
  }
  // A stream that cannot go back gives the rows from the bottom, so they are gathered first.
  targetSize_.Deliver(output_.layout, destination,
                      [&](uint8_t* pixels) { reader_.ReadRows(pixels, NextBandRows()); });
}

// Rounds down to whole rows: with 300 bytes a row, 1000 gives bands of 3 rows, while 200 gives
// none, answers false and leaves the band height as it was. A resampled image refuses a limit,
// which keeps NextBandRows at the full height that the gathering path above needs.
bool BmpDecoder::SetNativeMaxTileBufferSize(uint64_t bytes) {
  if (bytes == kUnlimitedBudget) return NextBandRows() != 0;
  if (Resamples()) return false;
  // The budget is signed: the 32-bit export passes negative ones on.
  const auto rows = CheckedCast<uint32_t>(
      static_cast<int64_t>(bytes) / static_cast<int64_t>(output_.layout.rowBytes),
      eQUORErrorFailed);
  if (rows != 0) bandRows_ = rows;
  return rows != 0;
}

// Describes the band that the next read will deliver. For 10 rows in bands of 4, a bottom-up file
// gives origins 6, 2 and 0, the last band having 2 rows; a top-down one gives 0, 4 and 8.
TileInfoPair BmpDecoder::GetTileInfo() {
  const QUORDimension size = header_.format.size;
  const uint32_t rows = NextBandRows();
  const uint32_t left = reader_.RowsLeft();
  return {.size = {size.width, rows},
          .origin = {0, header_.bottomUp ? left - rows : size.height - left}};
}

}  // namespace QUOR::Impl
