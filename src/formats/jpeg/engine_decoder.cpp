#include "formats/jpeg/engine_decoder.h"

#include <algorithm>
#include <bit>

#include "platform/processor.h"

namespace QUOR::Impl {
namespace {

constexpr uint32_t kMaxCoefficientThreads = 4;

GXJPEGDecodeMode SelectMode(JpegEngineDecoder::Settings settings) {
  switch (settings.eighths) {
    case 2:
      return eGXJPEGDecodeQuarter;
    case 4:
      return eGXJPEGDecodeHalf;
    case 6:
      return eGXJPEGDecodeThreeQuarters;
    default:
      return settings.wantsCoefficients ? eGXJPEGDecodeCoefficients : eGXJPEGDecodePixels;
  }
}

}  // namespace

JpegEngineDecoder::JpegEngineDecoder(InputStream& stream, Settings settings,
                                     const GXJPEGMarkerCallbacks* markers)
    : stream_(stream), engineEighths_(settings.eighths == 1 ? kFullSize : settings.eighths) {
  InitializeJpegEngine();
  Create(settings);
  SetOptions(settings);
  const GXJPEGError status =
      GXJPEGDecoderReadHeaderWithTables(engine_.get(), markers, &description_, &tables_);
  streamError_.Rethrow();
  CheckJpegStatus(status);
  // Asking again reads nothing, and takes the callbacks away from segments between scans.
  CheckJpegStatus(GXJPEGDecoderReadHeader(engine_.get(), nullptr, &description_));
  bandRows_ = NextBand().rows;
}

void JpegEngineDecoder::Create(Settings settings) {
  const GXJPEGInputCallbacks input = {
      .context = this, .read = [](void* context, uint8_t* buffer, uint32_t count, uint32_t* got) {
        auto& self = *static_cast<JpegEngineDecoder*>(context);
        const auto read = [&] { *got = static_cast<uint32_t>(self.stream_.Read(buffer, count)); };
        return self.streamError_.Attempt(read) && *got == count;
      }};
  GXJPEGDecodeParameters parameters = {};
  CheckJpegStatus(GXJPEGDecoderInitParameters(&parameters));
  if (settings.eighths == 1) parameters.horizontalDivisor = parameters.verticalDivisor = kFullSize;
  GXJPEGDecoder* engine = nullptr;
  CheckJpegStatus(GXJPEGDecoderCreate(&input, &parameters, /*tolerateWarnings=*/1, nullptr, &engine,
                                      SelectMode(settings)));
  engine_.reset(engine);
}

void JpegEngineDecoder::SetOptions(Settings settings) {
  GXJPEGDecodeOptions options;
  CheckJpegStatus(GXJPEGDecoderGetOptions(engine_.get(), &options));
  if (settings.wantsCoefficients) {
    options.threadCount = std::min(std::bit_ceil(GetProcessorCount()), kMaxCoefficientThreads);
  }
  GXThreading::FillWorkerFunctionTable(&options.scheduler, GXThreading::WorkerKind::kPool);
  CheckJpegStatus(GXJPEGDecoderSetOptions(engine_.get(), &options));
}

uint8_t JpegEngineDecoder::Precision() const {
  uint8_t precision = 0;
  CheckJpegStatus(GXJPEGDecoderGetSamplePrecision(engine_.get(), &precision));
  return precision;
}

bool JpegEngineDecoder::CanDecodeDirect() const {
  uint8_t answer = 0;
  CheckJpegStatus(GXJPEGDecoderCanDecodeDirect(engine_.get(), &answer));
  return answer != 0;
}

void JpegEngineDecoder::SetColorFormat(GXJPEGColorFormat format) {
  CheckJpegStatus(GXJPEGDecoderSetOutputColorFormat(engine_.get(), format));
}

GXJPEGBandRectangle JpegEngineDecoder::NextBand() const {
  GXJPEGBandRectangle band;
  CheckJpegStatus(GXJPEGDecoderGetImageSize(engine_.get(), &band));
  return band;
}

GXJPEGError JpegEngineDecoder::DecodeRows(GXJPEGPlaneDescriptor planes, uint32_t rowCount) {
  // Rounded up, so that the engine's rounding down arrives at exactly the stride that is meant.
  planes.rowStride = CeilDivide(planes.rowStride * kFullSize, engineEighths_);
  const bool takesRest = FinishedRows() + rowCount >= Size().height;
  const GXJPEGError status = GXJPEGDecoderDecodeRowsToPlanes(
      engine_.get(), &planes, takesRest ? UINT32_MAX : rowCount * kFullSize / engineEighths_);
  streamError_.Rethrow();
  return status;
}

}  // namespace QUOR::Impl
