/*
 * Turns test settings into encoder options, encodes images with them, and uses libjpeg-turbo for
 * tables and decoding to compare with. EncodeJpeg takes one encoder through describing, writing
 * and closing, in that order. LibjpegQuantization lifts tables out of a file that libjpeg-turbo
 * has just written, in the form that the custom setting takes.
 */
#include "support/jpeg_encoding.h"

#include <algorithm>

namespace QUOR::Test {

// The returned handle owns the options, so it must outlive each use of the raw pointer taken from
// it.
Handle<JpegEncodeOptions> MakeJpegOptions(const JpegSettings& settings) {
  auto handle = Make(QUORLibCreateJpegEncodeOptions, QUORLibDestroyJpegEncodeOptions);
  JpegEncodeOptions* const options = handle.get();
  Check(QUORJpegEncodeOptionsSetQualityLevel(options, settings.level));
  Check(QUORJpegEncodeOptionsSetEncodeMethod(options, settings.method));
  Check(QUORJpegEncodeOptionsSetEncodeMode(options, settings.mode));
  Check(QUORJpegEncodeOptionsSetUseClipping(options, settings.clipping));
  Check(QUORJpegEncodeOptionsSetPackingType(options, settings.packing));
  if (settings.vx) Check(QUORJpegEncodeOptionsSetVXQuality(options, *settings.vx));
  if (settings.post4Net)
    Check(QUORJpegEncodeOptionsSetPost4NetQuality(options, *settings.post4Net));
  if (settings.custom) Check(QUORJpegEncodeOptionsSetCustomQuality(options, &*settings.custom));
  return handle;
}

QUORColorSpace JpegColorSpaceOf(const Image& image) {
  if (image.componentCount == 1) return eQUORColorSpaceGrey;
  return image.componentCount == 3 ? eQUORColorSpaceRGB : eQUORColorSpaceCMYK;
}

ByteVector EncodeJpeg(const Image& image, const JpegSettings& settings, MemoryStream* file) {
  JpegEncoding jpeg(settings, file);
  jpeg.Describe(image, JpegColorSpaceOf(image));
  jpeg.Write(image);
  return jpeg.Close();
}

QUORJpegQuantization LibjpegQuantization(const Libjpeg::WriteOptions& options) {
  const ByteVector file = Libjpeg::Write(Libjpeg::Pixels{1, 1, 3, {0, 0, 0}}, options);
  QUORJpegQuantization custom = {.tableSelector = {0, 1, 1}, .componentCount = 3};
  // Each table has a segment of its own: the marker, the length, the table's number, its entries.
  const uint8_t marker[] = {0xFF, 0xDB, 0, 67};
  auto at = file.begin();
  for (int table = 0; table < 2; ++table) {
    // The length 67 is 2 bytes for itself, 1 for the table's number and 64 entries of one byte, so
    // the options must give 8-bit tables. The second search goes on from the first table's
    // entries, which are copied in the file's zigzag order.
    at = std::search(at, file.end(), std::begin(marker), std::end(marker)) + sizeof marker + 1;
    std::copy_n(at, 64, custom.tables[table]);
  }
  for (size_t c = 0; c < 3; ++c) {
    const auto sampling = c < options.sampling.size() ? options.sampling[c] : Libjpeg::Sampling{};
    custom.horizontalSampling[c] = static_cast<uint8_t>(sampling.h);
    custom.verticalSampling[c] = static_cast<uint8_t>(sampling.v);
  }
  return custom;
}

Image ReadWithLibjpeg(ByteSpan file) {
  // No storedAs is given, so four components without a marker that libjpeg knows pass for CMYK and
  // come out unconverted.
  Libjpeg::Pixels pixels = Libjpeg::Read(file, {.fancyUpsampling = true});
  Image image = Image::Blank({pixels.width, pixels.height}, pixels.components);
  image.bytes = std::move(pixels.samples);
  return image;
}

}  // namespace QUOR::Test
