#include "jpeg/decode/marker_parser.h"

#include <algorithm>
#include <array>

#include "base/byte_order.h"
#include "jpeg/decode/segments.h"
#include "jpeg/exception.h"

namespace GXJPEG::Impl::inline Decoding {
namespace {

using QUOR::Impl::LoadBE;
using QUOR::Impl::StartsWith;

// Every scan costs a pass over the whole image, however few bytes it has.
constexpr uint32_t kMaxScans = 100;

constexpr int kCoefficientGain = 3;  // The bits that a coded value may have beyond a sample's.

// Lossless, hierarchical and arithmetic frames: SOF3 to SOF15, but for DHT, JPG and DAC.
constexpr bool IsForeignFrame(uint8_t marker) {
  return marker > kSOF2 && marker < kRST0 && marker % 4 != 0;
}

void SkipToStartOfImage(JPEGStreamReader& stream) {
  std::optional<uint8_t> marker = stream.NextMarker();
  while (marker && marker != kSOI) marker = stream.NextMarker();
}

// The bytes after the length field, unless the data ends inside them.
std::optional<ByteView> ReadSegment(JPEGStreamReader& stream) {
  if (!stream.Ensure(2)) return std::nullopt;
  const auto length = static_cast<uint16_t>(LoadBE<uint16_t>(stream.Take(2).data()) - 2);
  if (!stream.Ensure(length)) return std::nullopt;
  return stream.Take(length);
}

}  // namespace

void MarkerParser::ReadTables(JPEGStreamReader source) {
  SkipToStartOfImage(source);
  for (auto marker = source.NextMarker(); marker && marker != kEOI; marker = source.NextMarker()) {
    if (marker == kSOI || IsRestart(*marker)) continue;
    const std::optional<ByteView> segment = ReadSegment(source);
    if (!segment) {
      // The host hears of the cut, but tables are all or nothing: none is read from half a segment.
      warnings_.ReportWarning(eGXJPEGErrorUnexpectedEndOfData);
      ThrowGXJPEGError(eGXJPEGErrorUnexpectedEndOfData);
    }
    if (*marker == kDQT || *marker == kDHT) HandleSegment(*marker, *segment);
  }
}

void MarkerParser::ReadToFrame() {
  SkipToStartOfImage(stream_);
  Require(ReadOn() == Step::kAtFrame, eGXJPEGErrorBadMarkerSequence);
}

void MarkerParser::ReadToFirstScan() {
  Require(ReadToNextScan(), eGXJPEGErrorBadMarkerSequence);
  Require(header_.frame.width > 0 && header_.frame.height > 0, eGXJPEGErrorEmptyImage);
  TakeTransformFromNames();
}

bool MarkerParser::ReadToNextScan() { return ReadOn() == Step::kAtScan; }

MarkerParser::Step MarkerParser::ReadOn() {
  Step step = Step::kContinue;
  while (step == Step::kContinue) {
    const std::optional<uint8_t> marker = stream_.NextMarker();
    step = marker ? HandleMarker(*marker) : Step::kAtEnd;
  }
  return step;
}

MarkerParser::Step MarkerParser::HandleMarker(uint8_t marker) {
  Require(marker != kSOI, eGXJPEGErrorBadMarkerSequence);
  Require(marker != kSOS || scanCount_ < kMaxScans, eGXJPEGErrorTooManyScans);
  if (IsRestart(marker)) return Step::kContinue;
  if (marker == kEOI) return Step::kAtEnd;
  if (const std::optional<ByteView> segment = ReadSegment(stream_)) {
    return HandleSegment(marker, *segment);
  }
  // The scans that came before a cut are worth showing.
  const bool tolerated = warnings_.ReportWarning(eGXJPEGErrorUnexpectedEndOfData);
  Require(tolerated && scanCount_ > 0, eGXJPEGErrorUnexpectedEndOfData);
  return Step::kAtEnd;
}

MarkerParser::Step MarkerParser::HandleSegment(uint8_t marker, ByteView segment) {
  switch (marker) {
    case kSOF0:
    case kSOF1:
    case kSOF2:
      BeginFrame(segment, static_cast<GXJPEGFrameType>(eGXJPEGFrameBaseline + (marker - kSOF0)));
      return Step::kAtFrame;
    case kDHT:
      ParseHuffmanTables(segment, header_.tables);
      CheckValueBits();
      break;
    case kDQT:
      ParseQuantizationTables(segment, header_.tables);
      break;
    case kDRI:
      if (segment.size() < 2) return Step::kAtEnd;
      header_.tables.restartInterval = LoadBE<uint16_t>(segment.data());
      break;
    case kSOS:
      BeginScan(segment);
      return Step::kAtScan;
    default:
      if (IsForeignFrame(marker)) return Step::kAtEnd;
      if (marker >= kAPP0 && marker <= kAPP15) HandleApplicationSegment(marker, segment);
  }
  return Step::kContinue;
}

void MarkerParser::BeginFrame(ByteView segment, GXJPEGFrameType type) {
  Require(header_.frame.type == eGXJPEGFrameNone, eGXJPEGErrorBadFrameHeader);
  header_.frame = ParseFrameHeader(segment, type);
  CheckValueBits();
}

// The limit follows the frame's precision, so tables that come before its header wait for it.
void MarkerParser::CheckValueBits() const {
  if (header_.frame.type == eGXJPEGFrameNone) return;
  const int sampleBits = std::max<int>(header_.frame.precision, kPixelPrecision);
  Require(header_.tables.valueBits <= sampleBits + kCoefficientGain, eGXJPEGErrorBadEntropyData);
}

void MarkerParser::BeginScan(ByteView segment) {
  header_.scan = ParseScanHeader(segment, header_.frame, header_.tables);
  ++scanCount_;
  for (const ScanComponent& component : header_.scan.Components()) {
    std::optional<QuantTable>& table = header_.quantizers[component.index];
    if (!table) table = header_.tables.quant[header_.frame.components[component.index].quantTable];
  }
}

void MarkerParser::HandleApplicationSegment(uint8_t marker, ByteView segment) {
  if (marker == kAPP0 && segment.size() >= kJfifSize && StartsWith(segment, kJfifIdentifier)) {
    hasJfif_ = true;
  }
  if (marker == kAPP14) {
    const ColorTransform transform = ParseColorTransform(segment);
    if (transform != ColorTransform::kUnknown) header_.transform = transform;
  }
  if (callbacks_.want == nullptr || callbacks_.deliver == nullptr) return;

  const auto index = static_cast<uint8_t>(marker - kAPP0);
  const auto length = static_cast<uint16_t>(segment.size());
  GXJPEGSegmentRequest request = {.buffer = nullptr, .length = length, .index = index};
  callbacks_.want(callbacks_.context, index, length, &request);
  if (request.buffer == nullptr) return;
  const uint16_t count = std::min(request.length, length);
  std::copy_n(segment.begin(), count, request.buffer);
  callbacks_.deliver(callbacks_.context, index, count, request.buffer, true);
}

// Files that carry neither segment name their components, and other readers take the names 'R',
// 'G' and 'B' for RGB as it is.
void MarkerParser::TakeTransformFromNames() {
  constexpr std::array<uint8_t, 3> kRgbNames = {'R', 'G', 'B'};
  if (hasJfif_ || header_.transform != ColorTransform::kUnknown) return;
  if (std::ranges::equal(header_.frame.Components(), kRgbNames, {}, &Component::id)) {
    header_.transform = ColorTransform::kNone;
  }
}

}  // namespace GXJPEG::Impl::inline Decoding
