#include "formats/png/png_header.h"

#include <png.h>
#include <zlib.h>

#include "base/byte_order.h"
#include "imaging/palette/color.h"

namespace QUOR::Impl {
namespace {

void ReadPaletteInfo(png_structp png, png_infop info, PngHeader& header) {
  png_colorp colors = nullptr;
  int colorCount = 0;
  png_bytep alphas = nullptr;  // Stays null beside a key colour.
  int alphaCount = 0;
  png_get_PLTE(png, info, &colors, &colorCount);
  png_get_tRNS(png, info, &alphas, &alphaCount, nullptr);

  for (int i = 0; i < colorCount; ++i) {
    header.palette.insert(header.palette.end(), {colors[i].red, colors[i].green, colors[i].blue});
    if (header.hasTransparencyChunk) {
      header.palette.push_back(alphas != nullptr && i < alphaCount ? alphas[i] : kOpaque);
    }
  }
}

std::optional<uint32_t> ReadBackground(png_structp png, png_infop info) {
  png_color_16p color = nullptr;
  if (png_get_bKGD(png, info, &color) == 0) return std::nullopt;

  // libpng has looked up an index, and has put a grey into all three channels.
  const bool indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
  const uint32_t depth = indexed ? 8 : png_get_bit_depth(png, info);
  const auto toByte = [&](uint32_t sample) {
    return (depth == 16 ? sample >> 8 : sample * (255 / ((1 << depth) - 1))) & 0xFF;
  };
  return toByte(color->red) | toByte(color->green) << 8 | toByte(color->blue) << 16;
}

Resolution ReadResolution(png_structp png, png_infop info) {
  png_uint_32 x = 0;
  png_uint_32 y = 0;
  int unit = PNG_RESOLUTION_UNKNOWN;
  png_get_pHYs_dpi(png, info, &x, &y, &unit);
  if (unit == PNG_RESOLUTION_UNKNOWN) return Resolution::Default();
  return {eQUORResolutionPerInch, static_cast<double>(x), static_cast<double>(y)};
}

void ReadFileFacts(png_structp png, png_infop info, PngHeader& header) {
  header.sourceBitDepth = png_get_bit_depth(png, info);
  header.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  header.hasTransparencyChunk = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  header.background = ReadBackground(png, info);
  header.resolution = ReadResolution(png, info);
  ReadPaletteInfo(png, info, header);

  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 size = 0;
  png_get_iCCP(png, info, &name, &compression, &profile, &size);
  header.iccProfile.assign(profile, profile + size);
}

// The resamplers take whole bytes, and colours rather than indices.
bool MayResample(const DecodeOptions& options) {
  return options.resampling.method != eQUORResamplingNone;
}

// Tells libpng how to turn the file's pixels into the host's, and answers with their order.
ComponentOrder SetTransforms(png_structp png, int colorType, const DecodeOptions& options,
                             const PngHeader& header) {
  const bool isGrey = (colorType & PNG_COLOR_MASK_COLOR) == 0;
  const bool wholeBytes = options.WantsWholeBytes() || MayResample(options);
  const bool changesColors = options.WantsRGB() || options.AddsAlpha();

  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    if (!changesColors && !options.WantsPaletteColors() && !MayResample(options)) {
      if (wholeBytes) png_set_packing(png);
      return kNaturalOrder;
    }
    png_set_palette_to_rgb(png);
  } else if (header.sourceBitDepth < 8) {
    if (!changesColors && !wholeBytes) return kNaturalOrder;
    png_set_expand_gray_1_2_4_to_8(png);
  } else if (options.bitDepth == eQUORBitDepthOptionEightBits) {
    png_set_strip_16(png);
  }

  if (options.DropsAlpha()) {
    png_set_strip_alpha(png);
  } else if (header.hasTransparencyChunk) {
    png_set_tRNS_to_alpha(png);
  } else if (options.AddsAlpha() && (colorType & PNG_COLOR_MASK_ALPHA) == 0) {
    png_set_add_alpha(png, options.transparencyValue, PNG_FILLER_AFTER);
  }

  if (isGrey && options.WantsRGB()) png_set_gray_to_rgb(png);
  if (isGrey || options.colorSpace != eQUORColorSpaceOptionBGR) return kNaturalOrder;
  png_set_bgr(png);
  return kBlueFirstOrder;
}

void DescribePixels(png_structp png, png_infop info, const ComponentOrder& order,
                    PngHeader& header) {
  header.layout =
      PixelLayout::Packed({png_get_image_width(png, info), png_get_image_height(png, info)},
                          png_get_channels(png, info), png_get_bit_depth(png, info), order);
  const int colorType = png_get_color_type(png, info);
  header.hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
  header.colorSpace = colorType == PNG_COLOR_TYPE_PALETTE       ? eQUORColorSpaceIndexed
                      : (colorType & PNG_COLOR_MASK_COLOR) != 0 ? eQUORColorSpaceRGB
                                                                : eQUORColorSpaceGrey;
}

// Sets the transforms on a reader that stands behind the header, and describes what they make.
void TransformAndDescribe(png_structp png, png_infop info, const DecodeOptions& options,
                          PngHeader& header) {
  const ComponentOrder order = SetTransforms(png, png_get_color_type(png, info), options, header);
  png_read_update_info(png, info);
  DescribePixels(png, info, order, header);
}

void AppendChunk(Bytes& file, std::string_view name, ByteView data) {
  const auto length = static_cast<uint32_t>(data.size());
  for (int shift = 24; shift >= 0; shift -= 8) file.push_back(length >> shift & 0xFF);
  const size_t start = file.size();
  file.insert(file.end(), name.begin(), name.end());
  file.insert(file.end(), data.begin(), data.end());
  const auto crc = static_cast<uint32_t>(crc32_z(0, &file[start], file.size() - start));
  for (int shift = 24; shift >= 0; shift -= 8) file.push_back(crc >> shift & 0xFF);
}

// The start of a file of `size` without interlace, under the header, palette and transparency
// of the file being read, up to its image data.
Bytes PlainFileStart(png_structp png, png_infop info, QUORDimension size) {
  Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  uint8_t header[13] = {};
  StoreBE<uint32_t>(header, size.width);
  StoreBE<uint32_t>(header + 4, size.height);
  header[8] = png_get_bit_depth(png, info);
  header[9] = png_get_color_type(png, info);
  AppendChunk(file, "IHDR", header);

  png_colorp colors = nullptr;
  int colorCount = 0;
  if (png_get_PLTE(png, info, &colors, &colorCount) != 0) {
    AppendChunk(file, "PLTE", {reinterpret_cast<const uint8_t*>(colors), 3 * size_t(colorCount)});
  }
  png_bytep alphas = nullptr;
  int alphaCount = 0;
  png_color_16p key = nullptr;
  if (png_get_tRNS(png, info, &alphas, &alphaCount, &key) != 0) {
    // A key is a grey or three colours of two bytes each.
    const bool isGrey = (header[9] & PNG_COLOR_MASK_COLOR) == 0;
    const uint16_t samples[3] = {isGrey ? key->gray : key->red, key->green, key->blue};
    uint8_t keyBytes[6] = {};
    for (size_t i = 0; i < 3; ++i) StoreBE<uint16_t>(keyBytes + 2 * i, samples[i]);
    AppendChunk(file, "tRNS",
                alphas != nullptr ? ByteView(alphas, alphaCount)
                                  : ByteView(keyBytes, isGrey ? 2 : sizeof(keyBytes)));
  }
  return file;
}

// A file of one row that holds every value of a pixel in turn.
void WriteEveryValue(png_structp png, png_infop info, Bytes& file) {
  const int depth = png_get_bit_depth(png, info);
  const uint32_t width = 1u << depth;
  file = PlainFileStart(png, info, {width, 1});

  // The filter byte of the row, then the values from the most significant bits down.
  Bytes row(1 + CeilDivide(size_t{width} * depth, 8), 0);
  for (uint32_t value = 0; value < width; ++value) {
    const size_t bit = size_t{value} * depth;
    if (depth == 16) {
      row[1 + bit / 8] = static_cast<uint8_t>(value >> 8);
      row[2 + bit / 8] = static_cast<uint8_t>(value);
    } else {
      row[1 + bit / 8] |= static_cast<uint8_t>(value << (8 - depth - bit % 8));
    }
  }
  uLongf size = compressBound(row.size());
  Bytes data(size);
  Require(compress(data.data(), &size, row.data(), row.size()) == Z_OK,
          eQUORErrorInsufficientMemory);
  AppendChunk(file, "IDAT", ByteView(data.data(), size));
  AppendChunk(file, "IEND", {});
}

struct MemoryFile {
  LibpngContext& libpng;
  ByteView rest;
};

void ReadMemory(png_structp png, uint8_t* data, size_t size) {
  auto& file = *static_cast<MemoryFile*>(png_get_io_ptr(png));
  file.libpng.Callback([&] {
    Require(size <= file.rest.size(), eQUORErrorFailed);
    std::copy_n(file.rest.begin(), size, data);
    file.rest = file.rest.subspan(size);
  });
}

// libpng's own reading of every value, under the transforms of the image; sets the layout too.
void MakeWideningTable(ByteView everyValue, const DecodeOptions& options, PngHeader& header) {
  LibpngContext libpng(LibpngContext::Direction::kRead);
  MemoryFile file = {libpng, everyValue};
  const QUORDimension size = header.layout.size;
  Bytes pixels;
  libpng.Run([&](png_structp png, png_infop info) {
    png_set_read_fn(png, &file, ReadMemory);
    png_read_info(png, info);
    TransformAndDescribe(png, info, options, header);
    pixels.resize(png_get_rowbytes(png, info));
    png_read_row(png, pixels.data(), nullptr);
  });
  // Pixels that stay packed are never widened: they are no wider than the file's.
  if (header.layout.bitsPerPixel % 8 == 0) {
    header.wideningTable =
        WideningTable(header.sourceBitDepth, header.layout.bitsPerPixel / 8, pixels);
  }
  header.layout = header.layout.Resized(size);
}

// libpng's own transforms over the rows of an image of several samples a pixel, through a second
// reader of the file without interlace; sets the layout too.
void MakeWidener(Bytes plainStart, const DecodeOptions& options, PngHeader& header) {
  const QUORDimension size = header.layout.size;
  const size_t rowBytes = CeilDivide(size_t{size.width} * header.storedBitsPerPixel, 8);
  header.widener = std::make_unique<LibpngWidener>(
      std::move(plainStart), rowBytes,
      [&](png_structp png, png_infop info) { TransformAndDescribe(png, info, options, header); });
  header.layout = header.layout.Resized(size);
}

}  // namespace

PngHeader ReadPngHeader(LibpngContext& libpng, const DecodeOptions& options,
                        const TargetSize& target) {
  PngHeader header;
  Bytes everyValue;
  Bytes plainStart;
  libpng.Run([&](png_structp png, png_infop info) {
    png_read_info(png, info);
    ReadFileFacts(png, info, header);
    header.layout.size = {png_get_image_width(png, info), png_get_image_height(png, info)};
    header.storedBitsPerPixel = png_get_channels(png, info) * header.sourceBitDepth;
    if (!header.interlaced) return;
    const int colorType = png_get_color_type(png, info);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_PALETTE) {
      WriteEveryValue(png, info, everyValue);
    } else {
      // One row more than the image, so that libpng never comes to the end of the data.
      plainStart =
          PlainFileStart(png, info, {header.layout.size.width, header.layout.size.height + 1});
    }
  });

  if (!everyValue.empty()) MakeWideningTable(everyValue, options, header);
  if (!plainStart.empty()) MakeWidener(std::move(plainStart), options, header);
  if (header.interlaced) {
    // Passes held at a depth no smaller than the rows' would save nothing.
    header.holdsPasses = target.AppliesTo(header.layout.size) ||
                         header.layout.bitsPerPixel > header.storedBitsPerPixel;
    if (!header.holdsPasses) header.widener.reset();
  }
  libpng.Run([&](png_structp png, png_infop info) {
    if (header.holdsPasses) {
      png_read_update_info(png, info);
      return;
    }
    png_set_interlace_handling(png);
    TransformAndDescribe(png, info, options, header);
  });
  return header;
}

}  // namespace QUOR::Impl
