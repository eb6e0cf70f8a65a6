/*
 * Feeds the host's pixels to the engine, which writes the file through callbacks into the host's
 * stream. Size, colour space and layout come first; then either WritePixelPartBuffers takes the
 * whole image, or WriteHeader and calls of EncodeNRows take it in pieces. begun_, hasRows_,
 * rowsEncoded_ and acceptingRows_ record how far the image has got, decide which calls are still
 * valid, and let FinishEncoding tell a complete file from a partial one.
 */
#include "formats/jpeg/jpeg_encoder.h"

namespace QUOR::Impl {
namespace {

constexpr uint32_t kBitDepth = 8;
// A whole image goes to the engine in so many portions, with a progress report after each.
constexpr uint32_t kPortions = 10;

void SetSize(GXJPEGImageDescription& image, QUORDimension size) {
  // The casts drop high bits, so the size must have passed CheckSize, or be a target that did.
  image.width = static_cast<uint16_t>(size.width);
  image.height = static_cast<uint16_t>(size.height);
}

void CheckSize(QUORDimension size) {
  // A JPEG frame stores each side in 16 bits, so 65535 is the limit. Zero passes here and is
  // refused when pixels arrive.
  Require(size.width <= UINT16_MAX && size.height <= UINT16_MAX, eQUORErrorInvalidArgument);
}

// The engine's descriptor serves its decoder too; the encoder only reads through it.
GXJPEGPlaneDescriptor Describe(const PixelLayout& layout, std::span<const uint8_t* const> planes) {
  GXJPEGPlaneDescriptor descriptor = {
      .columnStride = layout.BytesPerPixel(),
      .rowStride = CheckedCast<int64_t>(layout.rowBytes, eQUORErrorInvalidArgument),
      .planeCount = static_cast<uint8_t>(planes.size())};
  for (size_t c = 0; c < planes.size(); ++c) descriptor.planes[c] = const_cast<uint8_t*>(planes[c]);
  return descriptor;
}

GXJPEGPlaneDescriptor Describe(const PixelView& view) {
  const uint8_t* planes[kMaxComponents];
  for (uint32_t c = 0; c < view.layout.componentCount; ++c) {
    // Each component becomes a plane that starts at its own byte of the first pixel: for BGR, red
    // starts at byte 2.
    planes[c] = view.pixels + view.layout.order[c];
  }
  return Describe(view.layout, {planes, view.layout.componentCount});
}

}  // namespace

JpegEncoder::JpegEncoder(OutputStream& stream, const JpegEncodeOptions& options)
    : Encoder(eQUORFormatJPEG),
      stream_(stream),
      interleaved_(options.GetPackingType() == eQUORPackingInterleaved),
      rowWiseAllowed_(options.AllowsRowWise()),
      metadata_([this](const GXJPEGApplicationData& segment) {
        // engine_ is read when a segment is written and not when the callback is made, so the
        // callback can exist before the constructor's body creates the engine.
        Check(GXJPEGEncoderWriteApplicationData(engine_.get(), segment));
      }) {
  InitializeJpegEngine();
  Require(interleaved_ || options.GetPackingType() == eQUORPackingPlanar,
          eQUORErrorInvalidArgument);

  const GXJPEGOutputCallbacks callbacks = {this, StreamWrite, StreamFlush};
  // Throws for host options that were stored unchecked, before an engine exists.
  const GXJPEGEncodeParameters parameters = options.MakeParameters();
  GXJPEGEncoder* engine = nullptr;
  Check(GXJPEGEncoderCreate(&callbacks, &parameters, &engine, eGXJPEGInputPixels));
  engine_.reset(engine);

  GXJPEGEncodeOptions engineOptions;
  // The options are read, changed and written back, so those not touched here keep the engine's
  // values.
  Check(GXJPEGEncoderGetOptions(engine, &engineOptions));
  engineOptions.useClipping = options.GetUseClipping();
  SetJpegWorkers(engineOptions, GXThreading::WorkerKind::kPool);
  Check(GXJPEGEncoderSetOptions(engine, &engineOptions));
}

// An exception must not pass through the engine's frames. It is held in streamError_, the engine
// hears only of failure, and Check throws the original once the engine returns.
bool JpegEncoder::StreamWrite(void* self, const uint8_t* data, uint32_t count, uint32_t*) {
  auto& encoder = *static_cast<JpegEncoder*>(self);
  return encoder.streamError_.Attempt([&] { encoder.stream_.Write(data, count); });
}

void JpegEncoder::StreamFlush(void* self) {
  auto& encoder = *static_cast<JpegEncoder*>(self);
  // The engine gets no answer from a flush, so a failure shows only at the next Check.
  encoder.streamError_.Attempt([&] { encoder.stream_.Flush(); });
}

void JpegEncoder::Check(GXJPEGError status) {
  // What the host's stream failed with is the cause, whatever the engine made of it.
  streamError_.Rethrow();
  CheckJpegStatus(status);
}

void JpegEncoder::SetImageSize(QUORDimension size) {
  CheckSize(size);
  SetSize(image_, size);
}

void JpegEncoder::SetImageResampling(const TargetSize& target) {
  // The target becomes the size of the encoded image, so it has the same limit as the source.
  CheckSize(target.size);
  targetSize_ = target;
}

void JpegEncoder::SetCommonColorBitDepth(uint32_t bitDepth) {
  Require(bitDepth == kBitDepth, eQUORErrorInvalidArgument);
}

void JpegEncoder::SetColorSpace(QUORColorSpace colorSpace) {
  const auto choose = [&](GXJPEGColorFormat format, uint8_t componentCount) {
    image_.colorFormat = format;
    image_.componentCount = componentCount;
  };
  switch (colorSpace) {
    case eQUORColorSpaceGrey:
      return choose(eGXJPEGColorGrey, 1);
    case eQUORColorSpaceRGB:
      return choose(eGXJPEGColorRGB, 3);
    case eQUORColorSpaceCMYK:
      return choose(eGXJPEGColorCMYK, 4);
    case eQUORColorSpaceInvertedCMYK:
      return choose(eGXJPEGColorInvertedCMYK, 4);
    default:
      ThrowQUORError(eQUORErrorInvalidArgument);
  }
}

void JpegEncoder::SetPixelPartInfo(uint32_t, const PixelPartInfo& info) {
  // Whole bytes only: 24 or 32 bits pass, 20 does not. The part index is ignored, so the last
  // layout given holds for all planes.
  Require(info.bitsPerPixel % kBitDepth == 0, eQUORErrorInvalidArgument);
  hostLayout_ = HostLayout(info);
}

void JpegEncoder::SetImageResolution(QUORResolutionUnit unit, double x, double y) {
  // JFIF knows no files of four components.
  if (image_.componentCount != 4) metadata_.WriteJfif(unit, x, y);
  metadata_.WriteResolutionResource(x, y);
}

PixelView JpegEncoder::Interleaved(const uint8_t* pixels, uint32_t rowCount) const {
  return {hostLayout_.Resolve({image_.width, rowCount}, image_.componentCount, kBitDepth), pixels};
}

GXJPEGPlaneDescriptor JpegEncoder::Planes(SourceBuffers buffers, uint32_t rowCount) const {
  if (interleaved_) return Describe(Interleaved(buffers[0], rowCount));

  // One layout holds for all planes, and each starts at its buffer's first byte.
  HostLayout plane = hostLayout_;
  plane.order = kNaturalOrder;
  const uint8_t* planes[kMaxComponents];
  for (uint32_t c = 0; c < image_.componentCount; ++c) planes[c] = buffers[c];
  return Describe(plane.Resolve({image_.width, rowCount}, 1, kBitDepth),
                  {planes, image_.componentCount});
}

void JpegEncoder::WritePixelPartBuffers(SourceBuffers buffers) {
  // A header written earlier is allowed here, rows are not: the image would begin again in the
  // middle of a file.
  Require(acceptingRows_ && !hasRows_, eQUORErrorInvalidState);
  Require(buffers.size() == (interleaved_ ? 1 : image_.componentCount) && image_.width > 0 &&
              image_.height > 0,
          eQUORErrorInvalidArgument);

  // A copy, because resampling changes the size to encode while image_ keeps the host's. Planar
  // pixels are not resampled.
  GXJPEGImageDescription image = image_;
  GXJPEGPlaneDescriptor pixels;
  if (interleaved_) {
    const PixelView view =
        ResampleSourceIfNeeded(Interleaved(buffers[0], image_.height), AlphaFiltering::kPlain);
    SetSize(image, view.layout.size);
    pixels = Describe(view);
  } else {
    pixels = Planes(buffers, image_.height);
  }

  if (rowWiseAllowed_) return EncodeInPortions(image, pixels);
  Check(GXJPEGEncoderEncodeFromBuffer(engine_.get(), &image, &pixels));
  acceptingRows_ = false;
  progress_.Notify(image.height, image.height);
}

void JpegEncoder::EncodeInPortions(const GXJPEGImageDescription& image,
                                   GXJPEGPlaneDescriptor rows) {
  Begin(image);
  // A height of 1005 gives nine portions of 100 and a last one of 105. Below 10 rows the portion
  // is 0, the loop is skipped and all rows go at once.
  const uint32_t portion = image.height / kPortions;
  uint32_t done = 0;
  for (uint32_t i = 1; i < kPortions && portion > 0; ++i) {
    EncodeRows(rows, portion);
    done += portion;
    // Moves only this function's copy of the descriptor; the stride is signed, so the product is
    // too.
    for (uint32_t c = 0; c < rows.planeCount; ++c) rows.planes[c] += portion * rows.rowStride;
    acceptingRows_ = progress_.Notify(done, image.height);
    // The host has cancelled. Fewer rows than the height are encoded, so FinishEncoding will
    // refuse the file.
    if (!acceptingRows_) return;
  }
  EncodeRows(rows, image.height - done);
  acceptingRows_ = false;
  progress_.Notify(image.height, image.height);
}

void JpegEncoder::WriteHeader() {
  Require(rowWiseAllowed_, eQUORErrorNotImplemented);
  Begin(image_);
}

void JpegEncoder::EncodeNRows(SourceBuffers buffers, uint32_t firstRow, uint32_t rowCount) {
  // Rows need a header, whatever the method, and the engine would read them as those of the image
  // that it began.
  Require(acceptingRows_ && begun_ == image_, eQUORErrorInvalidState);
  // Added in 64 bits, so that a large firstRow cannot wrap round and pass the check. firstRow
  // serves only this check and the progress report: the engine takes rows in the order of the
  // calls.
  const uint64_t end = uint64_t{firstRow} + rowCount;
  Require(rowWiseAllowed_ && end <= image_.height, eQUORErrorInvalidArgument);
  EncodeRows(Planes(buffers, rowCount), rowCount);
  // Closes the encoder to more rows once the last one is in or the host cancels.
  acceptingRows_ =
      progress_.Notify(static_cast<uint32_t>(end), image_.height) && end < image_.height;
}

// Success would hide a file that was never written, or whose rows were begun and not all given.
// A whole image from the buffer is never begun.
void JpegEncoder::FinishEncoding() {
  Require(begun_ ? rowsEncoded_ >= begun_->height : !acceptingRows_, eQUORErrorInvalidState);
}

// A header that was written already can stand if it describes the same image.
void JpegEncoder::Begin(const GXJPEGImageDescription& image) {
  // A header for the host's size does not fit an image resampled to another, and that fails here.
  // Once rows have gone in, the engine is asked to begin again and its status decides.
  if (begun_ && !hasRows_) return Require(*begun_ == image, eQUORErrorInvalidState);
  Check(GXJPEGEncoderBeginEncode(engine_.get(), &image));
  begun_ = image;
}

void JpegEncoder::EncodeRows(const GXJPEGPlaneDescriptor& rows, uint32_t count) {
  // Set before the call, so that rows on which the engine failed still rule out a fresh whole
  // image. rowsEncoded_ grows only on success.
  hasRows_ = begun_.has_value();
  // The count fits in 16 bits because callers keep it within the image's height.
  Check(GXJPEGEncoderEncodeRows(engine_.get(), {.rowCount = static_cast<uint16_t>(count)}, &rows));
  rowsEncoded_ += count;
}

}  // namespace QUOR::Impl
