/*
 * Carries a decode from the header to the pixels or coefficients, one request at a time. GetFrame
 * reads up to the first scan once, GetDriver then makes the driver that suits that scan, and each
 * request passes through DecodeFrameRows, which checks it before the driver takes anything from
 * the stream. Steps that move the stream run in Advance, which records a failure in status_ so
 * that no later step reads on from a broken position. Progress is the driver's count of finished
 * MCU rows, from which the next band is worked out.
 */
#include "jpeg/decode/decoder.h"

#include <algorithm>

#include "jpeg/decode/segments.h"
#include "jpeg/exception.h"
#include "platform/processor.h"

namespace GXJPEG::Impl::inline Decoding {
namespace {

// A divisor of 0 selects the target size, which may itself be 0 and is then refused by Describe.
// Otherwise a side never shrinks to nothing: 5 / 8 gives 1.
uint32_t DivideSide(uint32_t side, uint16_t divisor, uint16_t target) {
  return divisor == 0 ? target : std::max(side / divisor, 1U);
}

// The mode asks for the reductions of the transform and the divisors for an eighth, or for a
// resampled size, which leaves the frame itself whole; the two never go together.
Scale ScaleOf(const DecoderSettings& settings) {
  const Scale transform = Scale::OfMode(settings.mode);
  if (HasDivisors(settings.parameters, 1)) return transform;
  Require(transform == Scale::Full() && settings.mode != eGXJPEGDecodeCoefficients,
          eGXJPEGErrorInvalidArgument);
  return HasDivisors(settings.parameters, kBlockSide) ? Scale::Eighth() : Scale::Full();
}

}  // namespace

JPEGDecoder::JPEGDecoder(JPEGStreamReader stream, const DecoderSettings& settings)
    : source_(std::move(stream), settings.strict, settings.warnings),
      parameters_(settings.parameters),
      mode_(settings.mode),
      scale_(ScaleOf(settings)),
      options_{.threadCount = QUOR::Impl::GetProcessorCount(),
               .simdEnabled = 1,
               .parallelHuffman = mode_ != eGXJPEGDecodeRefused} {
  // Tables from the separate stream go in first, before the parser reads the main one.
  if (parameters_.tablesSource != nullptr) {
    source_.parser.ReadTables(JPEGStreamReader(*parameters_.tablesSource));
  }
}

void JPEGDecoder::SetOptions(const GXJPEGDecodeOptions& options) {
  Require(options.reserved != 1, eGXJPEGErrorInvalidArgument);
  // A driver copies the options when it is made. Of a later change, only inPlaceProgressive still
  // goes out with each request.
  options_ = options;
}

GXJPEGColorFormat JPEGDecoder::ResolveFormat(GXJPEGColorFormat format) const {
  // The two accepted ranges rely on the order of the enumerators.
  Require(
      format <= eGXJPEGColorGrey || (format >= eGXJPEGColorCMYK && format <= eGXJPEGColorNative),
      eGXJPEGErrorInvalidArgument);
  if (format != eGXJPEGColorAutomatic) return format;
  return GXJPEGDefaultColorFormat(source_.parser.Current().frame.componentCount);
}

void JPEGDecoder::SetOutputColorFormat(GXJPEGColorFormat format) {
  format_ = ResolveFormat(format);
}

void JPEGDecoder::SetOutputOption(GXJPEGUpsamplingFilter filter) {
  Require(filter == eGXJPEGUpsampleReplicate || filter == eGXJPEGUpsampleLinear ||
              filter == eGXJPEGUpsampleSmooth,
          eGXJPEGErrorInvalidArgument);
  filter_ = filter;
}

const Frame& JPEGDecoder::GetFrame() {
  const Frame& frame = source_.parser.Current().frame;
  if (hasHeader_) return frame;
  Advance([&] {
    source_.parser.ReadToFrame();
    // Reading the header replaces any format set earlier, except the native one.
    if (format_ != eGXJPEGColorNative) {
      // Two components have no format of their own.
      format_ = frame.componentCount == 2 ? eGXJPEGColorAutomatic
                                          : GXJPEGDefaultColorFormat(frame.componentCount);
    }
    // Refused only once the frame is parsed, so its precision can still be asked for. The refusal
    // stays in status_.
    Require(mode_ != eGXJPEGDecodeRefused, eGXJPEGErrorUnsupportedMode);
    // CanDecodeDirect looks at format_, so this has to follow the choice of format above.
    Require(scale_.Transform() == Scale::Full() || CanDecodeDirect(),
            eGXJPEGErrorUnsupportedLayout);
    source_.parser.ReadToFirstScan();
  });
  hasHeader_ = true;
  return frame;
}

GXJPEGImageDescription JPEGDecoder::Describe() {
  const Frame& frame = GetFrame();
  uint32_t width = DivideSide(frame.width, parameters_.horizontalDivisor, parameters_.targetWidth);
  uint32_t height = DivideSide(frame.height, parameters_.verticalDivisor, parameters_.targetHeight);
  // An eighth counts the blocks that fill up the last MCU, so it can exceed a tiny frame.
  if (scale_ == Scale::Eighth()) {
    // A 1 x 1 frame whose maxH and maxV are 2 has one MCU and is described as 2 x 2.
    width = GetBandGrid().width;
    height = GetBandGrid().height;
  } else {
    // Refuses a target of 0 and any enlargement.
    Require(width > 0 && height > 0 && width <= frame.width && height <= frame.height,
            eGXJPEGErrorInvalidArgument);
  }
  return {.width = static_cast<uint16_t>(width),
          .height = static_cast<uint16_t>(height),
          .componentCount = static_cast<uint8_t>(frame.componentCount),
          .colorFormat = format_};
}

GXJPEGImageDescription JPEGDecoder::ReadHeader(const GXJPEGMarkerCallbacks* markers,
                                               GXJPEGTableInfo* tables) {
  // Must come before Describe, which may read the header and pass the markers. A null argument
  // removes callbacks set earlier.
  source_.parser.SetMarkerCallbacks(markers != nullptr ? *markers : GXJPEGMarkerCallbacks{});
  const GXJPEGImageDescription description = Describe();
  if (tables != nullptr) *tables = DescribeTables(source_.parser.Current());
  return description;
}

bool JPEGDecoder::CanDecodeDirect() const {
  // Taken from the parser and not through GetFrame, which calls this before hasHeader_ is set and
  // would be entered again.
  const Frame& frame = source_.parser.Current().frame;
  // A grey frame has no chroma to be sampled.
  const auto isSampled = [&](size_t c, uint8_t factor) {
    return c >= frame.componentCount ||
           (frame.components[c].h == factor && frame.components[c].v == factor);
  };
  // The first component may be 1 x 1 or 2 x 2 and the next two must be 1 x 1, so 2 x 1 sampling
  // does not qualify.
  return !frame.IsProgressive() && (isSampled(0, 1) || isSampled(0, 2)) && isSampled(1, 1) &&
         isSampled(2, 1) &&
         (format_ == eGXJPEGColorRGB || format_ == eGXJPEGColorGrey || format_ == eGXJPEGColorCMYK);
}

JPEGDecoder::BandGrid JPEGDecoder::GetBandGrid() {
  const Frame& frame = GetFrame();
  if (scale_ != Scale::Eighth()) return {frame.width, frame.height, frame.McuHeight()};
  // With 100 x 75 MCUs of 2 x 2 blocks, the grid is 200 x 150 and each MCU row is 2 high.
  return {frame.mcusAcross * frame.maxH, frame.mcusDown * frame.maxV, frame.maxV};
}

Driver& JPEGDecoder::GetDriver() {
  GetFrame();
  // Creation is outside Advance, so a failure here is not final: the next call tries again with
  // the options then set.
  if (!driver_) driver_ = CreateDriver(source_, options_);
  return *driver_;
}

GXJPEGBandRectangle JPEGDecoder::GetImageSize() {
  const BandGrid grid = GetBandGrid();
  // With a height of 100 and MCU rows of 16, six finished rows give a top of 96 and at most 4 rows
  // left. After the seventh the top is held at 100, and the band is empty.
  const uint32_t top = std::min(GetDriver().FinishedMcuRows() * grid.mcuHeight, grid.height);
  return MakeBand(top, std::min(GetDriver().McuRowsPerBand() * grid.mcuHeight, grid.height - top),
                  grid.width);
}

// Of the failures a decode leaves behind, only a bad table or scan header is given back here. After
// any other the caller is still told whether rows are left, as callers of the engine expect.
bool JPEGDecoder::HasMoreRows() {
  Require(status_ != eGXJPEGErrorBadQuantTableId && status_ != eGXJPEGErrorBadScanHeader, status_);
  GetFrame();
  // Without a driver nothing has been decoded yet. Answering here avoids making one, which would
  // fix the options.
  return !driver_ || GetImageSize().rows > 0;
}

void JPEGDecoder::CheckUnread(Scale transform) {
  GetFrame();
  // GetFrame no longer throws once the header is in, so a failed decode has to be caught here.
  Require(status_ == eGXJPEGErrorNone, status_);
  Require(transform == scale_.Transform() && GetImageSize().top == 0, eGXJPEGErrorInvalidArgument);
}

void JPEGDecoder::Decode(GXJPEGColorFormat format, const GXJPEGPlaneDescriptor& planes,
                         Scale transform) {
  CheckUnread(transform);
  // Has to follow CheckUnread, which may read the header and so reset the format.
  SetOutputColorFormat(format);
  DecodeRowsToPlanes(planes, kAllRows);
}

void JPEGDecoder::DecodeRows(const GXJPEGPlaneDescriptor& planes) {
  DecodeRowsToPlanes(planes, GetImageSize().rows);
}

void JPEGDecoder::DecodeRowsToPlanes(const GXJPEGPlaneDescriptor& planes, uint32_t rowCount) {
  GetFrame();
  OutputRequest request = {.wantsCoefficients = mode_ == eGXJPEGDecodeCoefficients,
                           .mayHoldCoefficients = options_.inPlaceProgressive != 0,
                           .scale = scale_,
                           .format = format_,
                           .filter = filter_,
                           .planes = planes};
  // Native asks for one plane per component in CheckRequest.
  if (request.wantsCoefficients) request.format = eGXJPEGColorNative;
  request.planes.rowStride = scale_.StrideFromEntry(planes.rowStride);
  DecodeFrameRows(request, rowCount);
}

void JPEGDecoder::DecodeFrameRows(OutputRequest request, uint32_t rowCount) {
  Require(status_ == eGXJPEGErrorNone, status_);
  // Comes before any reading, so a bad request leaves status_ clear and the caller can try again.
  CheckRequest(request);
  Driver& driver = GetDriver();
  request.firstMcuRow = driver.FinishedMcuRows();
  request.mcuRowCount = GetFrame().mcusDown - request.firstMcuRow;
  if (request.mcuRowCount == 0) return;

  const BandGrid grid = GetBandGrid();
  // With 20 rows left and MCU rows of 16, a count of 16 takes one MCU row, 20 or more takes both,
  // and 10 is refused. The return above keeps the subtraction from wrapping.
  if (rowCount < grid.height - request.firstMcuRow * grid.mcuHeight) {
    Require(rowCount > 0 && rowCount % grid.mcuHeight == 0, eGXJPEGErrorInvalidArgument);
    request.mcuRowCount = rowCount / grid.mcuHeight;
  }
  Advance([&] { driver.Decode(request); });
}

void JPEGDecoder::CheckRequest(const OutputRequest& request) {
  const Frame& frame = GetFrame();
  if (request.wantsCoefficients) {
    // Coefficients fill whole MCUs, beyond the image's edge if need be: 100 MCUs of 16 take 100 *
    // 16 * 2 = 3200 bytes.
    const int64_t rowBytes = int64_t{frame.mcusAcross} * frame.McuWidth() * sizeof(int16_t);
    Require(request.planes.rowStride >= rowBytes, eGXJPEGErrorInvalidArgument);
  } else {
    Require(frame.precision == kPixelPrecision, eGXJPEGErrorUnsupportedLayout);
  }
  // A format still automatic, as a frame of two components leaves it, is refused by CountChannels.
  RequirePlanes(request.planes, CountChannels(request.format, frame.componentCount));
}

}  // namespace GXJPEG::Impl::inline Decoding
