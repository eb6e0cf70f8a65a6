#include "formats/avif/avif_decoder.h"

#include <avif/avif.h>

#include "base/owned.h"
#include "core/rgb_decoder.h"

namespace QUOR::Impl {
namespace {

// Serves libavif the ranges of a stream that it asks for, one at a time.
class RangeReader : public avifIO {
 public:
  explicit RangeReader(InputStream& stream)
      : avifIO{.read = ReadRange, .sizeHint = stream.Length()}, stream_(stream) {}

 private:
  static avifResult ReadRange(avifIO* io, uint32_t /*flags*/, uint64_t offset, size_t size,
                              avifROData* range) {
    const auto read = [&] { *range = static_cast<RangeReader*>(io)->Read(offset, size); };
    return CatchError(read) == eQUORErrorNone ? AVIF_RESULT_OK : AVIF_RESULT_IO_ERROR;
  }

  // libavif asks for more than is left to learn where the file ends.
  avifROData Read(uint64_t offset, uint64_t size) {
    if (offset >= sizeHint) return {};
    size = std::min(size, sizeHint - offset);
    if (buffer_.size() < size) buffer_ = Buffer<uint8_t>(size);
    stream_.SeekTo(offset);
    stream_.ReadExact(buffer_.data(), size);
    return {buffer_.data(), size};
  }

  InputStream& stream_;
  Buffer<uint8_t> buffer_;
};

class AVIFDecoder final : public RgbDecoder {
 public:
  AVIFDecoder(InputStream& stream, DecodeOptions& options);

  void FillImagePixelPartBuffers(TargetBuffers buffers) override;

  // libavif hands these over with the container, before any pixel is decoded.
  ByteView GetICCProfile() override { return {Image().icc.data, Image().icc.size}; }
  ByteView GetXMPData() override { return {Image().xmp.data, Image().xmp.size}; }
  ByteView GetEXIF_1_Data() override { return {Image().exif.data, Image().exif.size}; }

 private:
  const avifImage& Image() const { return *decoder_->image; }
  QUORDimension ImageSize() const { return {Image().width, Image().height}; }
  void DecodeOnce();
  void ConvertToRgb(uint8_t* pixels) const;

  RangeReader reader_;
  Owned<avifDecoder, avifDecoderDestroy> decoder_;
  std::optional<avifResult> decodeResult_;
};

AVIFDecoder::AVIFDecoder(InputStream& stream, DecodeOptions& options)
    : RgbDecoder(stream, options, eQUORFormatAVIF), reader_(stream), decoder_(avifDecoderCreate()) {
  Require(decoder_ != nullptr, eQUORErrorInsufficientMemory);
  avifDecoderSetIO(decoder_.get(), &reader_);
  Require(avifDecoderParse(decoder_.get()) == AVIF_RESULT_OK, eQUORErrorReadFailed);
  Describe(ImageSize(), decoder_->alphaPresent);
  // Without alpha the fourth component is still described, as filler that the pixels do not have.
  if (!HasAlpha()) {
    description_.components[kColorCount] = {kBitDepth, eQUORComponentFiller};
    description_.componentQuery = ComponentQueryRule::kMissingFillerAfterCount;
  }
  description_.sourceBitDepth = static_cast<uint8_t>(Image().depth);

  // libavif stretches a picture to the size that its container claims, which takes seconds and
  // gigabytes. So a file that is very small for its size has to wait for the fill.
  constexpr uint64_t kMostPixelsPerByte = 4096;
  const uint64_t pixels = uint64_t{ImageSize().width} * ImageSize().height;
  if (FitsMaxDimensions() && pixels / kMostPixelsPerByte <= reader_.sizeHint) DecodeOnce();
  Require(Image().depth == kBitDepth || options.bitDepth == eQUORBitDepthOptionEightBits,
          eQUORErrorUnsupportedFormat);
}

void AVIFDecoder::DecodeOnce() {
  if (!decodeResult_) decodeResult_ = avifDecoderNextImage(decoder_.get());
  description_.sourceBitDepth = static_cast<uint8_t>(Image().depth);
  // The size that the container gave is the one that was held against the maximum.
  Require(decodeResult_ == AVIF_RESULT_OK && ImageSize() == Layout().size, eQUORErrorReadFailed);
}

void AVIFDecoder::FillImagePixelPartBuffers(TargetBuffers buffers) {
  DecodeOnce();
  targetSize_.Deliver(Layout(), buffers[0], [&](uint8_t* pixels) { ConvertToRgb(pixels); });
}

void AVIFDecoder::ConvertToRgb(uint8_t* pixels) const {
  avifRGBImage rgb;
  avifRGBImageSetDefaults(&rgb, &Image());
  rgb.depth = kBitDepth;
  rgb.format = HasAlpha() ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
  rgb.pixels = pixels;
  rgb.rowBytes = static_cast<uint32_t>(Layout().rowBytes);
  Require(avifImageYUVToRGB(&Image(), &rgb) == AVIF_RESULT_OK, eQUORErrorFailed);
}

bool HasAVIFBrands(InputStream& stream) {
  return HasFileTypeBrands(stream, {"avif", "miaf", "mif1"}, "miaf");
}

}  // namespace

constinit const DecoderFormat kAVIFFormat = {.code = eQUORFormatAVIF,
                                             .signatures = {{{"ftyp", 4}}},
                                             .createDecoder = MakeDecoder<AVIFDecoder>,
                                             .canDecode = HasAVIFBrands};

}  // namespace QUOR::Impl
