/*
 * Turns an image of 8 bits a component and at least three components into palette indices. By the
 * options, CreatePalette looks for a palette that holds the image exactly, quantizes through a
 * color histogram and dithers, or hands the work to libimagequant. On the first two paths the
 * entries take their final order before a pixel is mapped, because the indices refer to that
 * order.
 */
#include "formats/png/palette_creation.h"

#include <libimagequant.h>

#include "base/owned.h"
#include "imaging/palette/mapping.h"
#include "imaging/palette/palette.h"

namespace QUOR::Impl {
namespace {

Buffer<uint8_t> IndexBuffer(QUORDimension size) {
  return Buffer<uint8_t>(CheckedMultiply(size.width, size.height));
}

// With the transparent entry in front, the transparency chunk takes one byte.
IndexedImage WithTransparentEntryFirst(PaletteRecord palette, QUORDimension size) {
  // No transparent entry and one already at 0 both skip the swap. With the transparent entry at 5,
  // color 0 moves to 5, entry 0 becomes white and the index becomes 0. This is sound only while no
  // indices exist yet.
  if (palette.transparentIndex.value_or(0) != 0) {
    palette.colors[*palette.transparentIndex] = palette.colors[0];
    palette.colors[0] = kWhite;
    palette.transparentIndex = 0;
  }
  return {palette, IndexBuffer(size)};
}

std::optional<IndexedImage> IndexExactly(const PixelView& image) {
  const std::optional<PaletteRecord> palette = BuildExactPalette(image);
  if (!palette) return std::nullopt;
  IndexedImage indexed = WithTransparentEntryFirst(*palette, image.layout.size);
  MapPixelsToPalette(image, indexed.palette, indexed.indices.data());
  return indexed;
}

IndexedImage Quantize(const PixelView& image, const PngEncodeOptions& options) {
  ColorHistogram histogram;
  histogram.AddPixels(image);
  const bool weighted = options.technique == eQUORPngPalettizationWeighted;
  const PaletteRecord palette = BuildPalette(
      histogram, options.maxColors, weighted ? ColorDistance::kWeighted : ColorDistance::kPlain);
  IndexedImage indexed = WithTransparentEntryFirst(palette, image.layout.size);
  PaletteDither(image, indexed.palette, indexed.indices.data());
  return indexed;
}

void ReadRowForLibImageQuant(liq_color* row, int y, int width, void* context) {
  const auto& image = *static_cast<const PixelView*>(context);
  const ColorRow source(image, y);
  for (int x = 0; x < width; ++x) {
    const Rgb color = UnpackColor(source.Color(x));
    row[x] = {color[0], color[1], color[2], source.Alpha(x)};
  }
}

PaletteRecord ToRecord(const liq_palette& source) {
  PaletteRecord palette;
  palette.entryCount = std::min(source.count, kMaxPaletteEntries);
  for (uint32_t i = 0; i < palette.entryCount; ++i) {
    const liq_color& entry = source.entries[i];
    palette.colors[i] = {entry.r, entry.g, entry.b};
    palette.alphas[i] = entry.a;
    // Ends up one past the last entry that is not opaque: alphas of 255, 128, 255 give 2, so
    // opaque entries in front of a translucent one are counted too.
    if (entry.a != kOpaque) palette.alphaCount = i + 1;
  }
  return palette;
}

IndexedImage QuantizeWithLibImageQuant(PixelView image, uint32_t maxColors) {
  // With a lowest quality of 0, libimagequant does not turn an image down for a poor match.
  constexpr int kWorstQuality = 0;
  constexpr int kBestQuality = 100;
  constexpr int kSpeed = 3;
  constexpr double kSrgbGamma = 0;
  constexpr float kFullDithering = 1;
  const auto check = [](liq_error status) { Require(status == LIQ_OK, eQUORErrorFailed); };

  const Owned<liq_attr, liq_attr_destroy> settings(liq_attr_create());
  check(liq_set_quality(settings.get(), kWorstQuality, kBestQuality));
  check(liq_set_max_colors(settings.get(), static_cast<int>(maxColors)));
  check(liq_set_speed(settings.get(), kSpeed));

  const QUORDimension size = image.layout.size;
  // Rows are pulled through the callback instead of being handed over as one RGBA copy. The source
  // keeps the address of the parameter `image`, which therefore has to live until the remapping is
  // done.
  const Owned<liq_image, liq_image_destroy> source(liq_image_create_custom(
      settings.get(), ReadRowForLibImageQuant, &image, static_cast<int>(size.width),
      static_cast<int>(size.height), kSrgbGamma));
  Require(source != nullptr, eQUORErrorInsufficientMemory);

  const Owned<liq_result, liq_result_destroy> result(
      liq_quantize_image(settings.get(), source.get()));
  check(liq_set_dithering_level(result.get(), kFullDithering));
  Buffer<uint8_t> indices = IndexBuffer(size);
  check(liq_write_remapped_image(result.get(), source.get(), indices.data(), indices.size()));

  // Remapping refines the palette, so it is fetched last.
  const liq_palette* palette = liq_get_palette(result.get());
  Require(palette != nullptr, eQUORErrorFailed);
  return {ToRecord(*palette), std::move(indices)};
}

}  // namespace

std::optional<IndexedImage> CreatePalette(const PixelView& image, const PngEncodeOptions& options) {
  using enum PngEncodeOptions::PaletteCreation;
  const bool isRgb8 = image.layout.componentCount >= 3 && image.layout.bitDepth == 8;
  // An attempt on any other layout falls through to the empty result below, whereas a forced
  // palette on such a layout is an error.
  if (options.paletteCreation == kAttempted && isRgb8) return IndexExactly(image);
  if (options.paletteCreation != kForced) return std::nullopt;

  Require(isRgb8, eQUORErrorInvalidArgument);
  switch (options.forcedMethod) {
    case eQUORPngPaletteOwn:
      return Quantize(image, options);
    case eQUORPngPaletteLibImageQuant:
      return QuantizeWithLibImageQuant(image, options.maxColors);
    default:
      return std::nullopt;
  }
}

}  // namespace QUOR::Impl
