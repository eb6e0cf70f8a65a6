#include "formats/tiff/jpeg_strile.h"

namespace QUOR::Impl::Tiff {
namespace {

// The context is a ByteView of what is left.
bool TablesSourceRead(void* context, uint8_t* buffer, uint32_t count, uint32_t* got) {
  ByteView& rest = *static_cast<ByteView*>(context);
  *got = static_cast<uint32_t>(std::min<size_t>(count, rest.size()));
  std::copy_n(rest.begin(), *got, buffer);
  rest = rest.subspan(*got);
  return *got != 0;
}

GXJPEGColorFormat ColorFormatFor(uint16_t photometric, uint32_t componentCount) {
  if (photometric == PHOTOMETRIC_YCBCR) return eGXJPEGColorRGB;
  if (photometric == PHOTOMETRIC_SEPARATED) return eGXJPEGColorCMYK;
  return componentCount == 1 ? eGXJPEGColorGrey : eGXJPEGColorNative;
}

}  // namespace

JpegStrile::JpegStrile(ByteView data, ByteView tables, Reduction reduction)
    : reduction_(reduction) {
  const GXJPEGInputCallbacks tablesSource = {.context = &tables, .read = TablesSourceRead};
  GXJPEGDecodeParameters parameters{};
  CheckJpegStatus(GXJPEGDecoderInitParameters(&parameters));
  if (!tables.empty()) parameters.tablesSource = &tablesSource;
  if (IsEighth()) parameters.horizontalDivisor = parameters.verticalDivisor = reduction.denominator;

  const GXJPEGMemoryBuffer input = {data.data(), static_cast<uint32_t>(data.size())};
  GXJPEGDecoder* decoder = nullptr;
  CheckJpegStatus(GXJPEGDecoderCreateFromMemoryReduced(&input, &parameters, /*tolerateWarnings=*/1,
                                                       nullptr, &decoder, PairFirst(),
                                                       reduction.denominator));
  decoder_.reset(decoder);

  GXJPEGDecodeOptions options;
  CheckJpegStatus(GXJPEGDecoderGetOptions(decoder, &options));
  options.threadCount = 1;
  GXThreading::FillWorkerFunctionTable(&options.scheduler, GXThreading::WorkerKind::kInline);
  CheckJpegStatus(GXJPEGDecoderSetOptions(decoder, &options));
  CheckJpegStatus(GXJPEGDecoderReadHeader(decoder, nullptr, &frame_));
}

bool JpegStrile::CanDecodeDirect() const {
  uint8_t answer = 0;
  CheckJpegStatus(GXJPEGDecoderCanDecodeDirect(decoder_.get(), &answer));
  return answer != 0;
}

QUORDimension JpegStrile::DecodedSize() const {
  const QUORDimension size = {frame_.width, frame_.height};
  return IsEighth() ? size : reduction_.Apply(size);
}

bool JpegStrile::Fits(const TiffImageInfo& info, QUORDimension visible) const {
  const QUORDimension decoded = DecodedSize();
  // At an eighth the frame is rounded up to MCUs, which are at most four blocks on a side.
  const uint32_t slack = IsEighth() ? 3 : 0;
  const QUORDimension room = reduction_.Apply(info.grid.strile);
  const auto sideFits = [&](uint32_t side, uint32_t least, uint64_t most) {
    return side >= least && side <= most + slack;
  };
  return frame_.componentCount == info.samplesPerPixel &&
         (info.photometric != PHOTOMETRIC_YCBCR || frame_.componentCount == 3) &&
         sideFits(decoded.width, visible.width, room.width) &&
         sideFits(decoded.height, visible.height, room.height) && info.IsPlausibleStrile(decoded);
}

void JpegStrile::Decode(uint16_t photometric, uint8_t* samples, uint64_t rowBytes) {
  const uint8_t count = frame_.componentCount;
  GXJPEGPlaneDescriptor planes = {
      .columnStride = count, .rowStride = static_cast<int64_t>(rowBytes), .planeCount = count};
  for (uint8_t c = 0; c < count; ++c) planes.planes[c] = samples + c;

  const GXJPEGColorFormat format = ColorFormatFor(photometric, count);
  if (IsEighth() || reduction_.denominator == 1) {
    return CheckJpegStatus(GXJPEGDecoderDecodeToBuffer(decoder_.get(), format, &planes));
  }
  planes.rowStride = CeilDivide(planes.rowStride * reduction_.denominator, reduction_.numerator);
  CheckJpegStatus(GXJPEGDecoderDecodeToReducedBuffer(decoder_.get(), format, &planes, PairFirst(),
                                                     reduction_.denominator));
}

}  // namespace QUOR::Impl::Tiff
