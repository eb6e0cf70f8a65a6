/*
 * Encodes one 8-bit RGB or RGBA image as AVIF through libavif. The size and the part's layout have
 * to be set before the pixels arrive, because the write resolves one against the other. It then
 * converts the pixels to YUV, attaches the profile and metadata kept until then, encodes the file
 * in memory and hands it to the stream in one write.
 */
#include "formats/avif/avif_encoder.h"

#include <avif/avif.h>

#include <algorithm>

#include "base/owned.h"
#include "platform/processor.h"

namespace QUOR::Impl {
namespace {

using YuvImage = Owned<avifImage, avifImageDestroy>;

constexpr uint32_t kMaxSide = 65536;  // AV1's.
constexpr uint32_t kMaxThreads = 64;  // libaom refuses more.

YuvImage ConvertToYuv(const PixelView& source) {
  const PixelLayout& layout = source.layout;
  Require(std::max(layout.size.width, layout.size.height) <= kMaxSide, eQUORErrorFailed);
  // libavif finds its pixels by offsets of 32 bits.
  Require(layout.rowBytes <= INT32_MAX / layout.size.height, eQUORErrorLimitExceeded);

  YuvImage image(avifImageCreate(layout.size.width, layout.size.height, layout.bitDepth,
                                 AVIF_PIXEL_FORMAT_YUV444));
  Require(image != nullptr, eQUORErrorInsufficientMemory);
  // Set before the conversion, which takes the range and the matrix from the image.
  image->yuvRange = AVIF_RANGE_LIMITED;
  image->transferCharacteristics = AVIF_TRANSFER_CHARACTERISTICS_UNSPECIFIED;
  image->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_BT601;

  avifRGBImage rgb;
  avifRGBImageSetDefaults(&rgb, image.get());
  rgb.format =
      layout.componentCount == RgbEncoder::kColorCount ? AVIF_RGB_FORMAT_RGB : AVIF_RGB_FORMAT_RGBA;
  rgb.pixels = const_cast<uint8_t*>(source.pixels);  // Only read in this direction.
  // The cast loses nothing after the check above. At 16384 rows that allows 131071 bytes each, so
  // RGBA 32768 pixels wide, at 131072 bytes, was already refused.
  rgb.rowBytes = static_cast<uint32_t>(layout.rowBytes);
  Require(avifImageRGBToYUV(image.get(), &rgb) == AVIF_RESULT_OK, eQUORErrorFailed);
  return image;
}

}  // namespace

// Stores the layout only after both checks, so a refused one leaves the previous in place.
void AVIFEncoder::SetPixelPartInfo(uint32_t part, const PixelPartInfo& info) {
  const HostLayout layout = DescribedRgbPart(part, info);
  Require(layout.order == kNaturalOrder, eQUORErrorInvalidArgument);
  hostLayout_ = layout;
}

void AVIFEncoder::WritePixelPartBuffers(SourceBuffers buffers) {
  const YuvImage image =
      ConvertToYuv({hostLayout_.ResolveStrictly(size_, kBitDepth), buffers.Only()});
  const auto attach = [&](auto set, const Bytes& block) {
    if (!block.empty()) set(image.get(), block.data(), block.size());
  };
  attach(avifImageSetProfileICC, iccProfile_);
  attach(avifImageSetMetadataExif, exif_);
  attach(avifImageSetMetadataXMP, xmp_);

  const Owned<avifEncoder, avifEncoderDestroy> encoder(avifEncoderCreate());
  Require(encoder != nullptr, eQUORErrorInsufficientMemory);
  encoder->codecChoice = AVIF_CODEC_CHOICE_AOM;
  encoder->maxThreads = static_cast<int>(std::min(GetProcessorCount(), kMaxThreads));
  encoder->speed = AVIF_SPEED_DEFAULT;
  encoder->minQuantizer = quantizer_;
  encoder->maxQuantizer = quantizer_;

  avifRWData file = AVIF_DATA_EMPTY;
  // Frees the contents that libavif allocates, even if the stream throws; the struct itself is
  // local.
  const Owned<avifRWData, avifRWDataFree> fileOwner(&file);
  // A failure is thrown only after the flush, and then nothing of the file has been written.
  const bool encoded = avifEncoderWrite(encoder.get(), image.get(), &file) == AVIF_RESULT_OK;
  if (encoded) stream_.Write(file.data, file.size);
  stream_.Flush();
  Require(encoded, eQUORErrorFailed);
}

}  // namespace QUOR::Impl
