#include "formats/jpeg/engine_decoder.h"

#include <algorithm>
#include <bit>

namespace QUOR::Impl {
namespace {

constexpr uint32_t kMaxCoefficientThreads = 4;
constexpr uint8_t kTolerateWarnings = 1;

GXJPEGDecodeParameters ParametersFor(JpegScale scale) {
  GXJPEGDecodeParameters parameters = {};
  CheckJpegStatus(GXJPEGDecoderInitParameters(&parameters));
  parameters.horizontalDivisor = parameters.verticalDivisor = scale.Divisor();
  return parameters;
}

// The context is a ByteView of what is left.
bool TablesSourceRead(void* context, uint8_t* buffer, uint32_t count, uint32_t* got) {
  ByteView& rest = *static_cast<ByteView*>(context);
  *got = static_cast<uint32_t>(std::min<size_t>(count, rest.size()));
  std::copy_n(rest.begin(), *got, buffer);
  rest = rest.subspan(*got);
  return *got != 0;
}

}  // namespace

JpegEngineDecoder::JpegEngineDecoder(JpegScale scale) : scale_(scale) { InitializeJpegEngine(); }

JpegEngineDecoder::JpegEngineDecoder(InputStream& stream, Settings settings,
                                     const GXJPEGMarkerCallbacks* markers)
    : JpegEngineDecoder(settings.scale) {
  stream_ = &stream;
  toleratesDamage_ = settings.toleratesDamage;
  const GXJPEGInputCallbacks input = {.context = this, .read = StreamRead};
  const GXJPEGWarningCallback warnings = {.context = this, .onWarning = HearWarning};
  const GXJPEGDecodeParameters parameters = ParametersFor(scale_);
  const GXJPEGDecodeMode mode =
      settings.wantsCoefficients ? eGXJPEGDecodeCoefficients : scale_.Mode();
  GXJPEGDecoder* engine = nullptr;
  CheckJpegStatus(
      GXJPEGDecoderCreate(&input, &parameters, kTolerateWarnings, &warnings, &engine, mode));
  engine_.reset(engine);
  SetOptions(GXThreading::WorkerKind::kPool, settings.wantsCoefficients);
  // To the host an empty frame is a size like any other that it cannot have.
  const GXJPEGError status = ReadHeader(markers);
  Require(status != eGXJPEGErrorEmptyImage, eQUORErrorInvalidDimensions);
  CheckJpegStatus(status);
}

JpegEngineDecoder::JpegEngineDecoder(ByteView data, ByteView tables, JpegScale scale)
    : JpegEngineDecoder(scale) {
  const GXJPEGMemoryBuffer input = {data.data(), static_cast<uint32_t>(data.size())};
  const GXJPEGInputCallbacks tablesSource = {.context = &tables, .read = TablesSourceRead};
  GXJPEGDecodeParameters parameters = ParametersFor(scale_);
  if (!tables.empty()) parameters.tablesSource = &tablesSource;
  const auto [h, v] = scale_.ModePair();
  GXJPEGDecoder* engine = nullptr;
  CheckJpegStatus(GXJPEGDecoderCreateFromMemoryReduced(&input, &parameters, kTolerateWarnings,
                                                       nullptr, &engine, h, v));
  engine_.reset(engine);
  SetOptions(GXThreading::WorkerKind::kInline, false);
  CheckJpegStatus(ReadHeader(nullptr));
}

// A progressive frame that is cut in a later scan is what its earlier scans make of it. Any other
// cut fails the decode, and so does damage unless it is tolerated; where it fails, the engine stops
// at once rather than read on.
bool JpegEngineDecoder::HearWarning(void* self, int32_t code, const void* /*state*/) {
  auto& decoder = *static_cast<JpegEngineDecoder*>(self);
  const bool isCut = code == eGXJPEGErrorUnexpectedEndOfData;
  if (isCut && decoder.tables_.frameType == eGXJPEGFrameProgressive) return true;
  if (isCut || !decoder.toleratesDamage_) decoder.heardFailure_ = true;
  return decoder.toleratesDamage_;
}

bool JpegEngineDecoder::StreamRead(void* self, uint8_t* buffer, uint32_t count, uint32_t* got) {
  auto& decoder = *static_cast<JpegEngineDecoder*>(self);
  const auto read = [&] { *got = static_cast<uint32_t>(decoder.stream_->Read(buffer, count)); };
  return decoder.streamError_.Attempt(read) && *got == count;
}

void JpegEngineDecoder::SetOptions(GXThreading::WorkerKind workers, bool wantsCoefficients) {
  GXJPEGDecodeOptions options;
  CheckJpegStatus(GXJPEGDecoderGetOptions(engine_.get(), &options));
  if (wantsCoefficients) {
    options.threadCount = std::min(std::bit_ceil(options.threadCount), kMaxCoefficientThreads);
  }
  SetJpegWorkers(options, workers);
  CheckJpegStatus(GXJPEGDecoderSetOptions(engine_.get(), &options));
}

GXJPEGError JpegEngineDecoder::ReadHeader(const GXJPEGMarkerCallbacks* markers) {
  const GXJPEGError status =
      GXJPEGDecoderReadHeaderWithTables(engine_.get(), markers, &description_, &tables_);
  streamError_.Rethrow();
  if (status != eGXJPEGErrorNone) return status;
  // Asking again reads nothing, and takes the callbacks away from segments between scans.
  CheckJpegStatus(GXJPEGDecoderReadHeader(engine_.get(), nullptr, &description_));
  bandRows_ = NextBand().rows;
  return eGXJPEGErrorNone;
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

uint32_t JpegEngineDecoder::BatchRows() const {
  if (BandRows() < Size().height) return BandRows();
  const uint32_t mcuHeight = McuSize().height;
  return scale_.Side(mcuHeight, mcuHeight / kBlockSide);
}

GXJPEGBandRectangle JpegEngineDecoder::NextBand() const {
  GXJPEGBandRectangle band;
  CheckJpegStatus(GXJPEGDecoderGetImageSize(engine_.get(), &band));
  return band;
}

GXJPEGPlaneDescriptor JpegEngineDecoder::InEntryUnits(GXJPEGPlaneDescriptor planes) const {
  planes.rowStride = scale_.EntryStride(planes.rowStride);
  return planes;
}

void JpegEngineDecoder::Decode(GXJPEGColorFormat format, const GXJPEGPlaneDescriptor& planes) {
  const GXJPEGPlaneDescriptor entry = InEntryUnits(planes);
  const auto [h, v] = scale_.ModePair();
  const GXJPEGError status =
      GXJPEGDecoderDecodeToReducedBuffer(engine_.get(), format, &entry, h, v);
  streamError_.Rethrow();
  CheckJpegStatus(status);
}

GXJPEGError JpegEngineDecoder::DecodeRows(const GXJPEGPlaneDescriptor& planes, uint32_t rowCount) {
  const GXJPEGPlaneDescriptor entry = InEntryUnits(planes);
  const bool takesRest = FinishedRows() + rowCount >= Size().height;
  const GXJPEGError status = GXJPEGDecoderDecodeRowsToPlanes(
      engine_.get(), &entry, takesRest ? UINT32_MAX : scale_.ToEntryUnits(rowCount));
  streamError_.Rethrow();
  // Whatever the engine made of it, damage that ends the decode is reported as the data ending.
  const bool fails = heardFailure_ && (status == eGXJPEGErrorNone || !toleratesDamage_);
  return fails ? eGXJPEGErrorUnexpectedEndOfData : status;
}

}  // namespace QUOR::Impl
