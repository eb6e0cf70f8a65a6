/*
 * Makes AVIF files from 8-bit pixels with libavif, reads them back, and overwrites the sizes in a
 * finished file. Both directions go through one RGB view that borrows an Image's bytes, while
 * libavif does the conversion to and from YUV. A failed libavif call becomes an exception, so the
 * encoder, decoder and images sit in handles that free them on the way out. What is returned is
 * copied out of libavif's memory before those handles let go.
 */
#include "support/avif_files.h"

#include <avif/avif.h>

#include <algorithm>
#include <string_view>

#include "support/heif_files.h"
#include "support/host.h"

namespace QUOR::Test {
namespace {

void Expect(avifResult result) {
  if (result != AVIF_RESULT_OK) throw std::runtime_error(avifResultToString(result));
}

avifRGBImage ViewOf(const Image& image, const avifImage* yuv) {
  avifRGBImage rgb;
  // The defaults take the width and height from the YUV image, and its depth too, so the depth is
  // set back to 8: a 10-bit file still meets 8-bit pixels here.
  avifRGBImageSetDefaults(&rgb, yuv);
  rgb.depth = 8;
  rgb.format = image.componentCount == 4 ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
  // The struct has one mutable pointer for both directions. MakeAVIF only has it read; ReadAVIF
  // passes an image of its own to be written. The image must outlive the view.
  rgb.pixels = const_cast<uint8_t*>(image.bytes.data());
  rgb.rowBytes = image.rowBytes;
  return rgb;
}

ByteVector Copy(const avifRWData& block) { return {block.data, block.data + block.size}; }

// libavif makes irot and imir of what an EXIF orientation says, and EXIF of its own.
void SetOrientations(avifImage& yuv, const AVIFSettings& settings) {
  const ByteVector container = MakeExif(static_cast<uint16_t>(settings.containerOrientation));
  avifImageSetMetadataExif(&yuv, container.data(), container.size());
  // A shallow copy, good only for its flags, irot and imir: its pointers still belong to `yuv`,
  // and the EXIF one may dangle after the next call.
  const avifImage turns = yuv;
  const ByteVector exif = MakeExif(settings.exifOrientation);
  // Size 0 drops the EXIF block that the first call left behind.
  avifImageSetMetadataExif(&yuv, exif.data(), settings.exifOrientation == 0 ? 0 : exif.size());
  yuv.transformFlags = settings.containerOrientation == 1 ? 0 : turns.transformFlags;
  yuv.irot = turns.irot;
  yuv.imir = turns.imir;
}

}  // namespace

ByteVector MakeAVIF(const Image& image, const AVIFSettings& settings) {
  const Handle<avifImage> yuv(
      avifImageCreate(image.size.width, image.size.height, settings.depth,
                      settings.subsampled ? AVIF_PIXEL_FORMAT_YUV420 : AVIF_PIXEL_FORMAT_YUV444),
      avifImageDestroy);
  // Range and matrix must be set before the conversion below, which picks its arithmetic by them.
  yuv->yuvRange = AVIF_RANGE_LIMITED;
  yuv->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_BT601;
  const avifRGBImage rgb = ViewOf(image, yuv.get());
  Expect(avifImageRGBToYUV(yuv.get(), &rgb));
  avifImageSetMetadataXMP(yuv.get(), settings.xmp.data(), settings.xmp.size());
  SetOrientations(*yuv, settings);

  const Handle<avifEncoder> encoder(avifEncoderCreate(), avifEncoderDestroy);
  encoder->speed = settings.speed;
  encoder->maxThreads = settings.threads;
  encoder->minQuantizer = encoder->maxQuantizer = settings.quantizer;
  avifRWData output = AVIF_DATA_EMPTY;
  // The struct itself is on the stack; the handle frees only the data that it points to, also when
  // the write throws.
  const Handle<avifRWData> owner(&output, avifRWDataFree);
  Expect(avifEncoderWrite(encoder.get(), yuv.get(), &output));
  return Copy(output);
}

ByteVector ClaimAVIFSize(ByteVector file, QUORDimension claim) {
  const std::string_view ispe = "ispe";
  constexpr size_t kSides = 8;  // Past the type, the version and the flags.
  // A search that finds nothing gives the end, which stops the loop. Each side is stored as 32
  // big-endian bits, so a width of 300 becomes 00 00 01 2C.
  for (auto at = file.begin();
       (at = std::search(at, file.end(), ispe.begin(), ispe.end())) < file.end() - kSides - 8;
       ++at) {
    for (int i = 0; i < 4; ++i) {
      at[kSides + i] = static_cast<uint8_t>(claim.width >> (24 - 8 * i));
      at[kSides + 4 + i] = static_cast<uint8_t>(claim.height >> (24 - 8 * i));
    }
  }
  return file;
}

AVIFContents ReadAVIF(ByteSpan file) {
  const Handle<avifDecoder> decoder(avifDecoderCreate(), avifDecoderDestroy);
  Expect(avifDecoderSetIOMemory(decoder.get(), file.data(), file.size()));
  Expect(avifDecoderParse(decoder.get()));
  Expect(avifDecoderNextImage(decoder.get()));

  // The decoder owns this image, so all that is kept of it has to be copied.
  const avifImage* yuv = decoder->image;
  Image image = Image::Blank({yuv->width, yuv->height}, decoder->alphaPresent ? 4 : 3);
  avifRGBImage rgb = ViewOf(image, yuv);
  Expect(avifImageYUVToRGB(yuv, &rgb));
  return {std::move(image), Copy(yuv->icc), Copy(yuv->exif), Copy(yuv->xmp),
          yuv->yuvRange == AVIF_RANGE_LIMITED && yuv->yuvFormat == AVIF_PIXEL_FORMAT_YUV444 &&
              yuv->matrixCoefficients == AVIF_MATRIX_COEFFICIENTS_BT601};
}

}  // namespace QUOR::Test
