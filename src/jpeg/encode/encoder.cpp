/*
 * Checks the caller's arguments, writes the headers in order and feeds rows through the reader to
 * a driver that is chosen by method. Setup creates the image's state, and EncodeMain adds the
 * frame header and the driver when the first rows come. Once the last row is in, the end marker is
 * written and the encoder is closed, so it encodes a single image. Whatever writes to the stream
 * goes through Write, which also closes the encoder on failure.
 */
#include "jpeg/encode/encoder.h"

#include <algorithm>

#include "jpeg/encode/band_driver.h"
#include "jpeg/encode/whole_image_driver.h"
#include "jpeg/exception.h"

namespace GXJPEG::Impl::inline Encoding {
namespace {

// The descriptor of just the planes that are read.
GXJPEGPlaneDescriptor CheckPlanes(GXJPEGPlaneDescriptor rows, uint32_t componentCount) {
  // The count is checked first, which keeps the search for null pointers inside the array.
  Require(componentCount <= std::min<uint32_t>(rows.planeCount, kMaxComponents) &&
              std::count(rows.planes, rows.planes + componentCount, nullptr) == 0,
          eGXJPEGErrorInvalidArgument);
  rows.planeCount = static_cast<uint8_t>(componentCount);
  return rows;
}

bool RunsTasks(const Settings& settings) {
  return settings.parameters.method != eGXJPEGMethodSingleThread;
}

}  // namespace

// The order of the members matters: each is built from those before it, and the driver, which
// refers to them, is destroyed first.
struct JPEGEncoder::Image : JPEGAllocator {
  Image(const Settings& chosen, const GXJPEGImageDescription& description)
      : settings(chosen),
        quantization(PrepareQuantization(settings, description)),
        frame(description, quantization.Components()),
        // Coefficients come in whole MCU rows, and are never held back.
        reader(
            frame, SelectKernels(settings.options),
            RunsTasks(settings) && !settings.coefficientInput ? settings.options.threadCount : 1) {}

  // A copy, so SetOptions does not reach an image that has already begun.
  const Settings settings;
  const Quantization quantization;
  const Frame frame;
  JPEGBufferedContentReader reader;
  std::unique_ptr<BandConsumer> driver;  // From the first rows on.
};

JPEGEncoder::JPEGEncoder(const GXJPEGOutputCallbacks& callbacks,
                         const GXJPEGEncodeParameters& parameters, GXJPEGInputKind inputKind)
    : settings_(parameters, inputKind), writer_(callbacks, settings_.writeTables) {}

JPEGEncoder::~JPEGEncoder() = default;

void JPEGEncoder::SetOptions(const GXJPEGEncodeOptions& options) {
  Require(options.reserved != 1, eGXJPEGErrorInvalidArgument);
  settings_.options = options;
  // Without SIMD there is no alternate path to choose, so the request for one is dropped.
  if (options.simdEnabled == 0) settings_.options.alternateSimdPath = 0;
  Require(!settings_.coefficientInput || options.useClipping != 1, eGXJPEGErrorInvalidArgument);
}

template <class Step>
void JPEGEncoder::Write(Step step) {
  // A step that throws may leave half a segment in the stream, so nothing can be written after it.
  // Checks made outside Write leave the encoder as usable as before.
  Require(!closed_, eGXJPEGErrorWriteFailed);
  try {
    step();
  } catch (...) {
    closed_ = true;
    image_.reset();
    throw;
  }
}

void JPEGEncoder::WriteApplicationData(const GXJPEGApplicationData& segment) {
  // The frame header waits for the first rows, so segments are still accepted after BeginEncode.
  Require(!writer_.HasFrameHeader(), eGXJPEGErrorSegmentTooLate);
  Require(segment.data != nullptr && segment.length <= kGXJPEGMaxApplicationBytes &&
              segment.index <= kAPP15 - kAPP0,
          eGXJPEGErrorInvalidArgument);
  Write([&] { writer_.WriteApplicationData(segment); });
}

void JPEGEncoder::Encode(const GXJPEGImageDescription& image, const GXJPEGPlaneDescriptor& pixels) {
  const GXJPEGPlaneDescriptor planes = CheckPlanes(pixels, image.componentCount);
  Setup(settings_, image);
  EncodeMain(planes, image.height);
}

void JPEGEncoder::BeginEncode(const GXJPEGImageDescription& image) {
  Settings rowWise = settings_;
  // The fast transform needs all rows at once, which this way of calling cannot promise. Only the
  // image's copy of the settings is changed.
  if (rowWise.parameters.method == eGXJPEGMethodFastTransform) {
    rowWise.parameters.method = eGXJPEGMethodBandTasks;
  }
  Setup(rowWise, image);
}

void JPEGEncoder::EncodeBufferedRows(GXJPEGBandPosition band, const GXJPEGPlaneDescriptor& rows) {
  Require(image_ != nullptr, eGXJPEGErrorWriteFailed);
  const Frame& frame = image_->frame;
  uint32_t count = band.rowCount;
  uint32_t longestRow = frame.width;
  if (settings_.coefficientInput) {
    // Keeps coefficients on MCU row boundaries, so they go straight to the driver and never
    // through the buffer, which copies single bytes per column. With MCUs of 16 rows, a final 4
    // rows count as 16, and the reader cuts them off at the image's height.
    count = QUOR::Impl::RoundUp(count, frame.McuHeight());
    longestRow = frame.mcusPerRow * frame.McuWidth();
  }
  Require(band.rowLength <= longestRow &&
              (band.orderCheck == 0 || band.firstRow == image_->reader.RowsReceived()),
          eGXJPEGErrorInvalidArgument);
  EncodeMain(CheckPlanes(rows, frame.componentCount), count);
}

void JPEGEncoder::Setup(const Settings& settings, const GXJPEGImageDescription& description) {
  Require(!closed_, eGXJPEGErrorWriteFailed);
  Require(image_ == nullptr, eGXJPEGErrorInvalidArgument);
  // Made outside Write: if this throws, nothing has been written and the encoder stays open.
  image_ = std::make_unique<Image>(settings, description);
  Write([&] {
    if (!settings.IsTuned()) writer_.WriteQuantTables(image_->quantization);
    // An interval of one MCU row is what lets rows be coded independently; 0 means no restarts.
    writer_.WriteRestartInterval(settings.IsProgressive() ? 0 : image_->frame.mcusPerRow);
  });
}

void JPEGEncoder::EncodeMain(const GXJPEGPlaneDescriptor& rows, uint32_t count) {
  // Coefficients are read a whole MCU row at a time, which a shorter row would not hold.
  const Frame& imageFrame = image_->frame;
  // At 20 pixels and MCUs of 16 by 16 this is 2 * 16 * 2 = 64 bytes. Sixteen such rows make 1024
  // bytes, just the eight blocks of 128 bytes that the two MCUs have room for.
  const int64_t coefficientRowBytes =
      int64_t{imageFrame.mcusPerRow} * imageFrame.McuWidth() * sizeof(int16_t);
  Require(!settings_.coefficientInput || rows.rowStride >= coefficientRowBytes,
          eGXJPEGErrorInvalidArgument);
  Write([&] {
    auto& [settings, quantization, frame, reader, driver] = *image_;
    if (driver == nullptr) {
      writer_.WriteFrameHeader(frame, settings.parameters.mode);
      if (RunsTasks(settings)) {
        driver = std::make_unique<BandDriver>(settings, frame, quantization, writer_);
      } else {
        driver = std::make_unique<WholeImageDriver>(settings, frame, quantization, writer_);
      }
    }
    // With the image's last rows the driver also finishes its scans, so only the end marker
    // remains to be written.
    reader.AddRows(rows, count, *driver);
    if (reader.RowsReceived() < frame.height) return;
    closed_ = true;
    // The names bound above refer into the image and must not be used after this.
    image_.reset();
    writer_.WriteEndOfImage();
  });
}

}  // namespace GXJPEG::Impl::inline Encoding
