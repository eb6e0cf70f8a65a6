/*
 * Times the reduction of the large photograph to a dithered palette picture against libimagequant.
 * Our side counts colours, builds a palette from the histogram and maps the pixels to it, calling
 * the imaging code directly. Both sides write one index byte per pixel into the same buffer.
 */
#include "imaging/palette/palette.h"

#include <libimagequant.h>

#include "base/owned.h"
#include "comparison.h"
#include "imaging/palette/mapping.h"

namespace QUOR::Bench {
namespace {

using namespace Impl;

void Dither(const Test::Image& rgb, uint8_t* indices) {
  const PixelView image = {PixelLayout::Packed(rgb.size, 3), rgb.bytes.data()};
  ColorHistogram histogram;
  histogram.AddPixels(image);
  PaletteDither(image, BuildPalette(histogram), indices);
}

void DitherWithImagequant(const Test::Image& rgba, std::span<uint8_t> indices) {
  // The handles are released in reverse order, so the settings outlive the image and the result
  // made with them.
  const Owned<liq_attr, liq_attr_destroy> settings(liq_attr_create());
  liq_set_speed(settings.get(), 3);
  // libimagequant reads the pixels where they are, so `rgba` has to stay alive until the remapping
  // is done. A gamma of 0 selects its default.
  const Owned<liq_image, liq_image_destroy> image(liq_image_create_rgba(
      settings.get(), rgba.bytes.data(), rgba.size.width, rgba.size.height, 0));
  const Owned<liq_result, liq_result_destroy> palette(
      liq_quantize_image(settings.get(), image.get()));
  // Full dithering, set before the remapping that applies it.
  liq_set_dithering_level(palette.get(), 1);
  if (liq_write_remapped_image(palette.get(), image.get(), indices.data(), indices.size()) !=
      LIQ_OK) {
    throw std::runtime_error("libimagequant failed");
  }
}

const Comparison kDither(
    {.name = "palette/dither", .peer = "libimagequant " LIQ_VERSION_STRING, .limit = 0.6}, [] {
      const Test::Image* rgb = &LargePhotograph();
      const auto rgba = std::make_shared<Test::Image>(rgb->Rearranged({0, 1, 2}, 4));
      // The peer takes four samples a pixel, so alpha, at bytes 3, 7, 11 and so on, is made
      // opaque.
      for (size_t i = 3; i < rgba->bytes.size(); i += 4) rgba->bytes[i] = kOpaque;
      const auto indices = std::make_shared<Test::ByteVector>(rgb->bytes.size() / 3);
      return Contestants{.ours = [=] { Dither(*rgb, indices->data()); },
                         .peer = [=] { DitherWithImagequant(*rgba, *indices); }};
    });

}  // namespace
}  // namespace QUOR::Bench
