#include "formats/png/png_header.h"

#include <png.h>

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

}  // namespace

PngHeader ReadPngHeader(LibpngContext& libpng, const DecodeOptions& options) {
  PngHeader header;
  libpng.Run([&](png_structp png, png_infop info) {
    png_read_info(png, info);
    ReadFileFacts(png, info, header);
    const ComponentOrder order = SetTransforms(png, png_get_color_type(png, info), options, header);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    DescribePixels(png, info, order, header);
  });
  return header;
}

}  // namespace QUOR::Impl
