/*
 * Builds a PNG file by driving libpng, from the header to the end chunk. The constructor installs
 * the stream callbacks and the settings, and WriteHeader then emits all that precedes the image
 * data. After that come either rows through libpng, closed by Finish, or one call of
 * WriteInParallelAndFinish, which filters and compresses outside libpng and hands over ready
 * chunks. Work on the libpng structures runs inside `libpng_.Run`, and stream calls that libpng
 * makes in turn are wrapped in `libpng_.Callback`.
 */
#include "formats/png/png_writer.h"

#include <png.h>

#include "formats/png/parallel_deflate.h"
#include "formats/png/row_packer.h"

namespace QUOR::Impl {
namespace {

constexpr char kPngXmpKeyword[] = "XML:com.adobe.xmp";
constexpr char kProfileName[] = "Lumicraft ICC profile";

int FilterMask(QUORPngFilterType type) {
  int mask = 0;
  for (const RowFilter filter : AllowedFilters(type)) {
    // libpng's filter flags are consecutive bits in the order of the filter numbers, so kPaeth,
    // number 4, turns 0x08 into 0x80, which is PNG_FILTER_PAETH.
    mask |= PNG_FILTER_NONE << static_cast<int>(filter);
  }
  return mask;
}

int ColorType(const PixelLayout& layout) {
  constexpr int kByComponentCount[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA,
                                       PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA};
  // Needs a component count from 1 to 4, since nothing checks the index.
  return kByComponentCount[layout.componentCount - 1];
}

void SetBackground(png_structp png, png_infop info, uint32_t color, uint32_t bitDepth) {
  // Stretches 8-bit channels to the image's depth: the factor is 1 at 8 bits and 65535 / 255 = 257
  // at 16, where 0x80 becomes 0x8080.
  const uint32_t scale = ((1 << bitDepth) - 1) / 255;
  const auto channel = [&](int shift) {
    return static_cast<png_uint_16>((color >> shift & 0xFF) * scale);
  };
  const png_color_16 background = {.red = channel(0), .green = channel(8), .blue = channel(16)};
  png_set_bKGD(png, info, &background);
}

void SetColorChunks(png_structp png, png_infop info, const PngLeadingChunks& chunks) {
  if (!chunks.iccProfile.empty()) {
    png_set_iCCP(png, info, kProfileName, PNG_COMPRESSION_TYPE_BASE, chunks.iccProfile.data(),
                 static_cast<png_uint_32>(chunks.iccProfile.size()));
  }
  // An intent outside the four that PNG defines is dropped without an error.
  if (chunks.renderingIntent && *chunks.renderingIntent < PNG_sRGB_INTENT_LAST) {
    // Also sets the matching gamma and chromaticities, for readers that ignore the sRGB chunk.
    png_set_sRGB_gAMA_and_cHRM(png, info, static_cast<int>(*chunks.renderingIntent));
  }
}

void SetPalette(png_structp png, png_infop info, const PaletteRecord& palette) {
  std::array<png_color, kMaxPaletteEntries> colors;
  std::ranges::transform(palette.colors, colors.begin(), [](Rgb color) {
    return png_color{color[0], color[1], color[2]};
  });
  // Only the first `entryCount` colours are handed over, so the rest of the array may hold
  // anything.
  png_set_PLTE(png, info, colors.data(), static_cast<int>(palette.entryCount));

  std::array<uint8_t, kMaxPaletteEntries> alphas = palette.alphas;
  uint32_t alphaCount = palette.alphaCount;
  // A valid transparent index replaces the palette's own alphas. Index 5 gives five opaque entries
  // and a clear one, so six alphas are written; PNG takes entries beyond the end of the list as
  // opaque. An index outside the palette leaves the alphas as they were.
  if (palette.transparentIndex && *palette.transparentIndex < palette.entryCount) {
    alphas.fill(kOpaque);
    alphas[*palette.transparentIndex] = 0;
    alphaCount = *palette.transparentIndex + 1;
  }
  if (alphaCount > 0) png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphaCount), nullptr);
}

}  // namespace

// Both references are kept, so the stream and the options must outlive the writer; WriteHeader and
// WriteInParallelAndFinish still read the options.
PngWriter::PngWriter(OutputStream& stream, const PngEncodeOptions& options)
    : stream_(stream), options_(options) {
  libpng_.Run([&](png_structp png, png_infop info) {
    png_set_write_fn(png, this, StreamWrite, StreamFlush);
    png_set_compression_level(png, options.level);
    // Without a chosen filter libpng keeps its own default, whereas the parallel path falls back
    // to trying all filters.
    if (options.filter) png_set_filter(png, PNG_FILTER_TYPE_BASE, FilterMask(*options.filter));
    // A density counts only if both axes have one. With a unit other than metres, it tells no more
    // than the shape of a pixel.
    if (options.densityX != 0 && options.densityY != 0) {
      const bool perMetre = options.densityUnit == eQUORResolutionPerMetre;
      png_set_pHYs(png, info, options.densityX, options.densityY,
                   perMetre ? PNG_RESOLUTION_METER : PNG_RESOLUTION_UNKNOWN);
    }
  });
}

void PngWriter::StreamWrite(png_structp png, uint8_t* data, size_t size) {
  auto& self = *static_cast<PngWriter*>(png_get_io_ptr(png));
  self.libpng_.Callback([&] { self.stream_.Write(data, size); });
}

void PngWriter::StreamFlush(png_structp png) {
  auto& self = *static_cast<PngWriter*>(png_get_io_ptr(png));
  self.libpng_.Callback([&] { self.stream_.Flush(); });
}

void PngWriter::SetXmp(ByteView packet) {
  // One byte more than the packet, for the terminator: libpng finds the length of the text by
  // looking for it.
  Vector<char> terminated(packet.size() + 1);
  std::ranges::copy(packet, terminated.begin());
  libpng_.Run([&](png_structp png, png_infop info) {
    // libpng copies the text, and writes to neither string.
    const png_text text = {.compression = PNG_ITXT_COMPRESSION_NONE,
                           .key = const_cast<char*>(kPngXmpKeyword),
                           .text = terminated.data()};
    // Drops text set earlier, because png_set_text adds to the list and would otherwise leave two
    // packets.
    png_free_data(png, info, PNG_FREE_TEXT, -1);
    png_set_text(png, info, &text, 1);
  });
}

void PngWriter::SetExif(ByteView block) {
  libpng_.Run([&](png_structp png, png_infop info) {
    png_free_data(png, info, PNG_FREE_EXIF, -1);
    // An empty block thus removes the Exif data set before. This leaves only the lambda.
    if (block.empty()) return;
    png_set_eXIf_1(png, info, static_cast<png_uint_32>(block.size()),
                   const_cast<uint8_t*>(block.data()));
  });
}

void PngWriter::WriteHeader(const PixelLayout& layout, const PaletteRecord* palette,
                            const PngLeadingChunks& chunks) {
  libpng_.Run([&](png_structp png, png_infop info) {
    // Has to come before the palette, whose permitted length libpng derives from the colour type
    // and bit depth.
    png_set_IHDR(
        png, info, layout.size.width, layout.size.height, static_cast<int>(layout.bitDepth),
        palette != nullptr ? PNG_COLOR_TYPE_PALETTE : ColorType(layout),
        options_.interlace == eQUORPngInterlaceAdam7 ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (chunks.background) SetBackground(png, info, *chunks.background, layout.bitDepth);
    SetColorChunks(png, info, chunks);
    if (palette != nullptr) SetPalette(png, info, *palette);

    // Splits the header in two, so that the private chunks land between the colour chunks and the
    // palette. The png_write_info below remembers what has been written and continues from there.
    png_write_info_before_PLTE(png, info);
    for (const PackedChunk& chunk : chunks.privateChunks) {
      png_write_chunk(png, chunk.name.data(), chunk.data.data(), chunk.data.size());
    }
    png_write_info(png, info);
    // Some versions of libpng would write the block again behind the image data.
    png_free_data(png, info, PNG_FREE_EXIF, -1);
  });
}

void PngWriter::WriteRows(const PixelView& rows) {
  RowPacker packer(rows);
  libpng_.Run([&](png_structp png, png_infop) {
    // libpng counts the rows itself, so an image may arrive in several views as long as they come
    // from top to bottom.
    for (uint32_t y = 0; y < rows.layout.size.height; ++y) png_write_row(png, packer.Row(y));
  });
}

void PngWriter::WriteInterlaced(const PixelView& image) {
  int passes = 0;
  // Must precede the first row. It yields 7 passes for Adam7 and 1 otherwise; every pass is fed
  // the whole image, and libpng picks the pixels that belong to it.
  libpng_.Run([&](png_structp png, png_infop) { passes = png_set_interlace_handling(png); });
  for (int pass = 0; pass < passes; ++pass) WriteRows(image);
}

void PngWriter::Finish() {
  // Also writes the text and Exif data set since the header, ahead of the end chunk.
  libpng_.Run([](png_structp png, png_infop info) { png_write_end(png, info); });
  stream_.Flush();
}

// As png_write_end is not called here, metadata has to be set before the header to get into the
// file.
void PngWriter::WriteInParallelAndFinish(const PixelView& image) {
  DeflateInParallel(image, AllowedFilters(options_.filter.value_or(eQUORPngFilterAll)),
                    options_.level, [this](ByteView data) { WriteChunk("IDAT", data); });
  // libpng has seen no rows, and would refuse to end the file.
  WriteChunk("IEND", {});
  stream_.Flush();
}

void PngWriter::WriteChunk(const char* name, ByteView data) {
  libpng_.Run([&](png_structp png, png_infop) {
    // libpng adds the length and the checksum, and reads exactly four bytes of the name.
    png_write_chunk(png, reinterpret_cast<png_const_bytep>(name), data.data(), data.size());
  });
}

}  // namespace QUOR::Impl
