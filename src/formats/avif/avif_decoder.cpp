#include "formats/avif/avif_decoder.h"

#include <avif/avif.h>

#include <array>
#include <optional>

#include "base/byte_order.h"
#include "base/owned.h"
#include "core/rgb_decoder.h"
#include "core/target_size.h"
#include "formats/avif/coded_size.h"
#include "imaging/orientation.h"
#include "platform/heif/container_orientation.h"
#include "quor/avif.h"

namespace QUOR::Impl {
namespace {

// Serves libavif the ranges of a stream that it asks for, one at a time, with the image size that
// the container claims corrected to the coded one where that is smaller.
class RangeReader : public avifIO {
 public:
  explicit RangeReader(InputStream& stream)
      : avifIO{.read = ReadRange, .sizeHint = stream.Length()}, stream_(stream) {}

  // To be called before libavif reads the container.
  void Correct(const OverstatedSize& claim) {
    StoreBE<uint32_t>(correction_.data(), claim.coded.width);
    StoreBE<uint32_t>(correction_.data() + 4, claim.coded.height);
    correctionOffset_ = claim.sidesOffset;
  }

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
    for (size_t i = 0; correctionOffset_ && i < correction_.size(); ++i) {
      const uint64_t at = *correctionOffset_ + i;
      if (at >= offset && at - offset < size) buffer_[at - offset] = correction_[i];
    }
    return {buffer_.data(), size};
  }

  InputStream& stream_;
  Buffer<uint8_t> buffer_;
  std::optional<uint64_t> correctionOffset_;
  std::array<uint8_t, 8> correction_{};
};

// The container's rotation and mirror, which libavif reads and leaves to us, or else the
// rotation that EXIF asks for.
HEIFOrientation OrientationOf(const avifImage& image) {
  QUOROrientation turn = eQUOROrientationNone;
  if ((image.transformFlags & AVIF_TRANSFORM_IROT) != 0) {
    turn = Composed(turn, ContainerRotation(image.irot.angle));
  }
  if ((image.transformFlags & AVIF_TRANSFORM_IMIR) != 0) {
    turn = Composed(turn, ContainerMirror(image.imir.mode));
  }
  if ((image.transformFlags & (AVIF_TRANSFORM_IROT | AVIF_TRANSFORM_IMIR)) == 0) {
    turn = ReadExifRotation({image.exif.data, image.exif.size});
  }
  return {turn, false};
}

// Converts libavif's picture to RGB a batch of rows at a time, for a resampler. Chroma that is
// subsampled is filtered across rows, so each batch is converted with a margin of rows around it,
// which its conversion alone would take for the picture's edge.
class RgbBatches final : public RowSource {
 public:
  explicit RgbBatches(const avifImage& yuv, const PixelLayout& layout)
      : yuv_(yuv), layout_(layout) {}

  void ReadRows(uint8_t* rows, uint32_t rowCount) override {
    constexpr uint32_t kMargin = 2;  // One row of chroma that is subsampled vertically.
    const uint32_t height = layout_.size.height;
    const uint32_t top = (nextRow_ - std::min(nextRow_, kMargin)) & ~1u;
    const uint32_t bottom = std::min(height, nextRow_ + rowCount + kMargin);
    const size_t bytes = CheckedMultiply(bottom - top, layout_.rowBytes);
    if (band_.size() < bytes) band_ = Buffer<uint8_t>(bytes);

    const avifCropRect rect = {0, top, layout_.size.width, bottom - top};
    const Owned<avifImage, avifImageDestroy> view(avifImageCreateEmpty());
    Require(view != nullptr, eQUORErrorInsufficientMemory);
    Require(avifImageSetViewRect(view.get(), &yuv_, &rect) == AVIF_RESULT_OK, eQUORErrorFailed);
    ConvertToRgb(*view, layout_, band_.data());
    std::copy_n(band_.data() + (nextRow_ - top) * layout_.rowBytes, rowCount * layout_.rowBytes,
                rows);
    nextRow_ += rowCount;
  }

  static void ConvertToRgb(const avifImage& yuv, const PixelLayout& layout, uint8_t* pixels) {
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, &yuv);
    rgb.depth = 8;
    rgb.format = layout.componentCount == 4 ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
    rgb.pixels = pixels;
    rgb.rowBytes = static_cast<uint32_t>(layout.rowBytes);
    Require(avifImageYUVToRGB(&yuv, &rgb) == AVIF_RESULT_OK, eQUORErrorFailed);
  }

 private:
  const avifImage& yuv_;
  const PixelLayout layout_;
  Buffer<uint8_t> band_;
  uint32_t nextRow_ = 0;
};

class AVIFDecoder final : public RgbDecoder {
 public:
  AVIFDecoder(InputStream& stream, DecodeOptions& options);

  void FillImagePixelPartBuffers(TargetBuffers buffers) override;

  // libavif hands these over with the container, before any pixel is decoded.
  ByteView GetICCProfile() override { return {Image().icc.data, Image().icc.size}; }
  ByteView GetXMPData() override { return {Image().xmp.data, Image().xmp.size}; }
  ByteView GetEXIF_1_Data() override { return {Image().exif.data, Image().exif.size}; }
  std::optional<uint32_t> GetMetaDataIntegerValue(QUORFormatType format, uint32_t key) override {
    Require(format == eQUORFormatAVIF && key == eQUORAVIFKeyAppliedOrientation,
            eQUORErrorInvalidArgument);
    return appliedTurn_;
  }

 private:
  const avifImage& Image() const { return *decoder_->image; }
  QUORDimension ImageSize() const { return {Image().width, Image().height}; }
  PixelLayout StoredLayout() const {
    return PixelLayout::Packed(ImageSize(), Layout().componentCount);
  }
  void DecodeOnce();

  RangeReader reader_;
  Owned<avifDecoder, avifDecoderDestroy> decoder_;
  std::optional<avifResult> decodeResult_;
  QUORDimension storedSize_;     // As the container gave it, and held against the maximum.
  QUOROrientation appliedTurn_;  // From the stored image to the delivered one.
};

AVIFDecoder::AVIFDecoder(InputStream& stream, DecodeOptions& options)
    : RgbDecoder(stream, options, eQUORFormatAVIF), reader_(stream), decoder_(avifDecoderCreate()) {
  Require(decoder_ != nullptr, eQUORErrorInsufficientMemory);
  avifDecoderSetIO(decoder_.get(), &reader_);
  // libavif would stretch a picture to the size that its container claims, which a few bytes can
  // make cost gigabytes: it is told the coded size instead, and the picture is delivered as coded,
  // as libheif delivers it. A container that cannot be read here is left for libavif to judge.
  CatchError([&] {
    if (const auto claim = FindOverstatedSize(stream, reader_.sizeHint)) reader_.Correct(*claim);
  });
  Require(avifDecoderParse(decoder_.get()) == AVIF_RESULT_OK, eQUORErrorReadFailed);
  storedSize_ = ImageSize();
  const bool upright = options.GetIntValue(eQUORFormatAVIF, eQUORAVIFOptionTurnUpright) != 0u;
  // libavif turns nothing, so the turn that the host is told of is also ours to make.
  appliedTurn_ = UprightTurns(OrientationOf(Image()), upright).applied;
  Describe(OrientedSize(storedSize_, appliedTurn_), decoder_->alphaPresent);
  // Without alpha the fourth component is still described, as filler that the pixels do not have.
  if (!HasAlpha()) {
    description_.components[kColorCount] = {kBitDepth, eQUORComponentFiller};
    description_.componentQuery = ComponentQueryRule::kMissingFillerAfterCount;
  }
  description_.sourceBitDepth = static_cast<uint8_t>(Image().depth);

  // What libavif could not be told otherwise, a grid's tiles say, it still stretches to their
  // claims. So a file that is very small for its size has to wait for the fill.
  constexpr uint64_t kMostPixelsPerByte = 4096;
  const uint64_t pixels = uint64_t{storedSize_.width} * storedSize_.height;
  if (FitsMaxDimensions() && pixels / kMostPixelsPerByte <= reader_.sizeHint) DecodeOnce();
  Require(Image().depth == kBitDepth || options.bitDepth == eQUORBitDepthOptionEightBits,
          eQUORErrorUnsupportedFormat);
}

void AVIFDecoder::DecodeOnce() {
  if (!decodeResult_) decodeResult_ = avifDecoderNextImage(decoder_.get());
  description_.sourceBitDepth = static_cast<uint8_t>(Image().depth);
  Require(decodeResult_ == AVIF_RESULT_OK && ImageSize() == storedSize_, eQUORErrorReadFailed);
}

void AVIFDecoder::FillImagePixelPartBuffers(TargetBuffers buffers) {
  DecodeOnce();
  uint8_t* destination = buffers[0];
  if (appliedTurn_ != eQUOROrientationNone) {
    // The picture is turned whole, as the resampler then reads it.
    targetSize_.Deliver(Layout(), destination, [&](uint8_t* pixels) {
      const PixelLayout stored = StoredLayout();
      Buffer<uint8_t> rgb(stored.TotalBytes());
      RgbBatches::ConvertToRgb(Image(), stored, rgb.data());
      ApplyImageOrientation({stored, rgb.data()}, appliedTurn_, pixels);
    });
  } else if (NeedsResampling()) {
    RgbBatches batches(Image(), Layout());
    targetSize_.DeliverRows(Layout(), destination, {.decoder = &batches});
  } else {
    RgbBatches::ConvertToRgb(Image(), Layout(), destination);
  }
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
