/*
 * Writes WebP through libwebp in one of two ways. A still is encoded, joined with its metadata
 * chunks and written as soon as its pixels arrive. An animation gathers frames in `animation_` and
 * reaches the stream only in FinishEncoding, because the last frame's duration comes after its
 * pixels. Both end in AssembleAndWrite. The layout must be set before the pixels, and each
 * duration after its frame, as it moves the start of the next one.
 */
#include "formats/webp/webp_encoder.h"

#include <algorithm>
#include <climits>

#include "formats/webp/webp_container.h"

namespace QUOR::Impl {
namespace {

using Mux = Owned<WebPMux, WebPMuxDelete>;

constexpr int kBorrow = 0;  // Tells the mux not to copy: what it is given outlives it.

// Bytes that libwebp allocated.
struct CodecBytes : WebPData {
  // Starts as null and 0, so clearing does no harm if nothing was ever allocated.
  CodecBytes() : WebPData{} {}
  CodecBytes(const CodecBytes&) = delete;
  ~CodecBytes() { WebPDataClear(this); }
};

// Whatever libwebp refuses has this one code.
void Check(bool accepted) { Require(accepted, eQUORErrorInvalidArgument); }
void CheckMux(WebPMuxError result) { Check(result == WEBP_MUX_OK); }

// An image in libwebp's terms.
struct Extent {
  explicit Extent(const PixelLayout& layout)
      : width(static_cast<int>(layout.size.width)),
        height(static_cast<int>(layout.size.height)),
        stride(static_cast<int>(layout.rowBytes)) {
    // The whole image must fit an int in bytes, and dividing avoids a product that overflows: 1000
    // rows allow 2147483 bytes each. The casts above have run by now, but their results are used
    // only if this passes.
    Check(std::max(layout.size.width, layout.size.height) <= WEBP_MAX_DIMENSION &&
          layout.rowBytes <= INT_MAX / layout.size.height);
  }

  int width;
  int height;
  int stride;
};

// Answers with the size of `encoded`, which is 0 after a failure.
size_t EncodeStill(const PixelView& image, const WebPEncodeOptions& options, uint8_t** encoded) {
  const auto [width, height, stride] = Extent(image.layout);
  const bool hasAlpha = image.layout.componentCount > RgbEncoder::kColorCount;
  if (options.compression == eQUORWebPCompressionLossless) {
    const auto encode = hasAlpha ? WebPEncodeLosslessRGBA : WebPEncodeLosslessRGB;
    return encode(image.pixels, width, height, stride, encoded);
  }
  // A value that is neither kind of still ends here, before anything is encoded.
  Check(options.compression == eQUORWebPCompressionLossy);
  const auto encode = hasAlpha ? WebPEncodeRGBA : WebPEncodeRGB;
  return encode(image.pixels, width, height, stride, options.quality, encoded);
}

void AddChunk(WebPMux* mux, const char* name, ByteView bytes) {
  const WebPData chunk = {bytes.data(), bytes.size()};
  // Empty metadata leaves no chunk in the file. Names are four characters long, hence the space in
  // "XMP ".
  if (!bytes.empty()) CheckMux(WebPMuxSetChunk(mux, name, &chunk, kBorrow));
}

WebPAnimEncoder* NewAnimation(const Extent& canvas) {
  WebPAnimEncoderOptions options;
  Check(WebPAnimEncoderOptionsInit(&options));
  // Encoding takes longer, and libwebp no longer inserts key frames at intervals.
  options.minimize_size = true;
  WebPAnimEncoder* animation = WebPAnimEncoderNew(canvas.width, canvas.height, &options);
  Check(animation != nullptr);
  return animation;
}

auto FrameImporterFor(const PixelLayout& layout) {
  constexpr uint32_t kColorCount = RgbEncoder::kColorCount;
  // Four components bring alpha along, a fourth byte without a component is skipped as filler, and
  // three bytes are plain BGR. All three importers expect blue first, which SetPixelPartInfo has
  // checked.
  if (layout.componentCount > kColorCount) return WebPPictureImportBGRA;
  return layout.BytesPerPixel() > kColorCount ? WebPPictureImportBGRX : WebPPictureImportBGR;
}

}  // namespace

void WebPEncoder::SetPixelPartInfo(uint32_t part, const PixelPartInfo& info) {
  const HostLayout layout = DescribedRgbPart(part, info);
  if (IsAnimated()) {
    const uint32_t pixelBytes = layout.bitsPerPixel / 8;
    // With three components the pixel size may still be anything here; SourceLayout settles it
    // once the image size is used.
    Require(std::equal(layout.order.begin(), &layout.order[kColorCount], kBlueFirstOrder.begin()) &&
                (layout.componentCount == kColorCount || pixelBytes == 3 || pixelBytes == 4),
            eQUORErrorNotSupported);
  } else if (options_.compression <= eQUORWebPCompressionLossless) {
    Require(layout.order == kNaturalOrder, eQUORErrorInvalidArgument);
  }
  // Stored only after the checks, so a refused layout leaves the former one in place.
  hostLayout_ = layout;
}

void WebPEncoder::SetMetaDataIntegerValue(QUORFormatType format, uint32_t key, uint32_t value) {
  Require(format == eQUORFormatWEBP && key <= eQUORWebPEncodeKeyLoopCount,
          eQUORErrorInvalidArgument);
  if (key == eQUORWebPEncodeKeyDuration) {
    // Durations add up: 100 and then 50 start the third frame at 150. The sum is made in 64 bits,
    // so one that no longer fits an int is refused instead of wrapping.
    timestamp_ = CheckedCast<int>(int64_t{timestamp_} + value, eQUORErrorInvalidArgument);
  }
  if (key == eQUORWebPEncodeKeyLoopCount) loopCount_ = value;
}

void WebPEncoder::SetMetaDataBlob(QUORFormatType format, uint32_t key, ByteView blob) {
  Require(format == eQUORFormatWEBP && key == eQUORWebPBlobPrivateChunk, eQUORErrorInvalidArgument);
  privateChunk_ = CopyBytes(blob);
}

void WebPEncoder::WritePixelPartBuffers(SourceBuffers buffers) {
  const PixelView image = {SourceLayout(), buffers.Only()};
  if (IsAnimated()) {
    AddFrame(image);
  } else {
    WriteStill(image);
  }
}

PixelLayout WebPEncoder::SourceLayout() const {
  if (!IsAnimated() || hostLayout_.componentCount != kColorCount) {
    return hostLayout_.ResolveStrictly(size_, kBitDepth);
  }
  // Frames without alpha are widened anyway, so they may leave their strides out or have a filler.
  const PixelLayout layout = hostLayout_.Resolve(size_, kColorCount, kBitDepth);
  // The importers know no pixels wider than four bytes.
  Require(!IsEmpty(size_) && layout.BytesPerPixel() <= kColorCount + 1, eQUORErrorFailed);
  return layout;
}

void WebPEncoder::WriteStill(const PixelView& image) {
  uint8_t* bytes = nullptr;
  CodecBytes encoded;
  // A failed encode is not tested here: it leaves no bytes, which WebPMuxSetImage refuses.
  encoded.size = EncodeStill(image, options_, &bytes);
  encoded.bytes = bytes;

  // Declared after `encoded`, so that it is deleted before the bytes it borrows.
  const Mux mux(WebPMuxNew());
  CheckMux(WebPMuxSetImage(mux.get(), &encoded, kBorrow));
  AddChunk(mux.get(), "ICCP", iccProfile_);
  AddChunk(mux.get(), "XMP ", xmp_);
  AddChunk(mux.get(), "EXIF", exif_);
  AddChunk(mux.get(), kWebPPrivateChunk, privateChunk_);
  AssembleAndWrite(mux.get());
}

void WebPEncoder::AddFrame(const PixelView& frame) {
  const Extent extent(frame.layout);
  // The first frame sets the canvas size, and libwebp refuses later frames of another size.
  if (!animation_) animation_.reset(NewAnimation(extent));

  WebPConfig config;
  WebPPicture picture;
  // Frames are lossy at the best quality; `options_.quality` counts for stills alone.
  Check(WebPConfigPreset(&config, WEBP_PRESET_DEFAULT, WebPEncodeOptions::kBestQuality) &&
        WebPPictureInit(&picture));
  // Owned before the import allocates, so the pixels are freed if a later check throws.
  const Owned<WebPPicture, WebPPictureFree> pictureOwner(&picture);
  // The animation encoder works in ARGB and would have to convert YUV back, with some loss.
  picture.use_argb = true;
  picture.width = extent.width;
  picture.height = extent.height;
  Check(FrameImporterFor(frame.layout)(&picture, frame.pixels, extent.stride));
  Check(WebPAnimEncoderAdd(animation_.get(), &picture, timestamp_, &config));
}

void WebPEncoder::FinishEncoding() {
  if (!IsAnimated()) return;
  // The file stores the loop count in 16 bits, so 65535 is the most it can hold.
  Check(animation_ != nullptr && loopCount_ <= UINT16_MAX);
  const auto animation = std::move(animation_);

  CodecBytes assembled;
  // A null frame marks the end and so gives the last frame its duration: if that began at 150 and
  // `timestamp_` is 200, it lasts 50 ms.
  Check(WebPAnimEncoderAdd(animation.get(), nullptr, timestamp_, nullptr));
  Check(WebPAnimEncoderAssemble(animation.get(), &assembled));

  // The loop count may arrive after the first frame, too late for the encoder's options, so the
  // finished animation is opened again to set it.
  const Mux mux(WebPMuxCreate(&assembled, kBorrow));
  WebPMuxAnimParams parameters;
  // Read first, because setting the parameters also writes the background colour, which is to
  // stay.
  CheckMux(WebPMuxGetAnimationParams(mux.get(), &parameters));
  parameters.loop_count = static_cast<int>(loopCount_);
  CheckMux(WebPMuxSetAnimationParams(mux.get(), &parameters));
  AssembleAndWrite(mux.get());
}

void WebPEncoder::AssembleAndWrite(WebPMux* mux) {
  CodecBytes file;
  // The file is complete in memory before the first write, so a refusal by the mux leaves nothing
  // in the stream.
  CheckMux(WebPMuxAssemble(mux, &file));
  stream_.Write(file.bytes, file.size);
  stream_.Flush();
}

}  // namespace QUOR::Impl
