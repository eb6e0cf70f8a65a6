/*
 * Drives the engine's C interface for the tests and hands the pixels back as an Image.
 * Constructing an EngineDecoding creates the decoder, sets its options and reads the header; after
 * that the image is decoded in one call or band by band. Any status other than success is thrown
 * as a GXJPEGError, which StatusOf turns back into a value.
 */
#include "engine_decoding.h"

#include <algorithm>

#include "formats/jpeg/engine.h"

namespace QUOR::Test {
namespace {

void CheckStatus(GXJPEGError status) {
  if (status != eGXJPEGErrorNone) throw status;
}

// `quarters` is the length of a reduced side in quarters of the full one; h and v go to the engine
// as they are.
struct Reduction {
  uint16_t h;
  uint16_t v;
  uint32_t quarters;
};

Reduction ReductionOf(GXJPEGDecodeMode mode) {
  if (mode == eGXJPEGDecodeHalf) return {2, 2, 2};
  if (mode == eGXJPEGDecodeQuarter) return {4, 4, 1};
  if (mode == eGXJPEGDecodeThreeQuarters) return {3, 4, 3};
  return {1, 1, 4};
}

}  // namespace

// The callback advances the caller's `rest` through a pointer, so that span must outlive the
// decoder.
GXJPEGInputCallbacks ReadFrom(ByteSpan& rest) {
  return {.context = &rest, .read = [](void* context, uint8_t* to, uint32_t count, uint32_t* got) {
            ByteSpan& bytes = *static_cast<ByteSpan*>(context);
            // In odd portions, so that markers and stuffed bytes get split.
            *got = static_cast<uint32_t>(std::min<size_t>({count, bytes.size(), 61}));
            std::copy_n(bytes.begin(), *got, to);
            bytes = bytes.subspan(*got);
            // False comes along with the last portion, not after it: 130 bytes arrive as 61, 61
            // and 8, the 8 with false.
            return !bytes.empty();
          }};
}

// Describes interleaved pixels as planes: each starts at its component's byte and steps by a whole
// pixel.
GXJPEGPlaneDescriptor PlanesOf(Image& image, uint32_t firstRow) {
  GXJPEGPlaneDescriptor planes = {.columnStride = image.bitsPerPixel / 8,
                                  .rowStride = static_cast<int64_t>(image.rowBytes),
                                  .planeCount = static_cast<uint8_t>(image.componentCount)};
  for (uint32_t c = 0; c < image.componentCount; ++c) {
    planes.planes[c] = image.Row(firstRow) + image.order[c];
  }
  return planes;
}

EngineDecoding::EngineDecoding(ByteSpan file, const EngineSettings& settings)
    : rest_(file), settings_(settings) {
  Impl::InitializeJpegEngine();
  const GXJPEGInputCallbacks input = ReadFrom(rest_);
  GXJPEGDecoder* decoder = nullptr;
  CheckStatus(GXJPEGDecoderCreate(&input, &settings.parameters, !settings.strict, settings.warnings,
                                  &decoder, settings.mode));
  // Ownership passes at once, so that the decoder is released if a later step throws.
  decoder_.reset(decoder);
  GXJPEGDecodeOptions options = {.threadCount = settings.threadCount,
                                 .simdEnabled = settings.simd,
                                 .alternateSimdPath = settings.alternate,
                                 .parallelHuffman = settings.parallelHuffman,
                                 .inPlaceProgressive = settings.inPlace};
  GXThreading::FillWorkerFunctionTable(&options.scheduler, settings.workers);
  CheckStatus(GXJPEGDecoderSetOptions(decoder, &options));
  CheckStatus(GXJPEGDecoderSetOutputOption(decoder, settings.filter));
  CheckStatus(GXJPEGDecoderReadHeader(decoder, nullptr, &description_));
}

GXJPEGBandRectangle EngineDecoding::NextBand() const {
  GXJPEGBandRectangle band;
  CheckStatus(GXJPEGDecoderGetImageSize(*this, &band));
  return band;
}

Image EngineDecoding::Allocate() const {
  const uint32_t own = description_.componentCount;
  // Indexed by the number of the output format, so the order must follow that enumeration.
  const uint32_t channels[] = {own, 3, 1, 0, 4, 3, 4, own};
  const uint32_t quarters = ReductionOf(settings_.mode).quarters;
  Image image =
      Image::Blank({description_.width * quarters / 4, description_.height * quarters / 4},
                   channels[settings_.format]);
  // A value other than zero, so that pixels which the engine fails to write stand out.
  std::ranges::fill(image.bytes, 0xAB);
  return image;
}

Image EngineDecoding::Decode() const {
  Image image = Allocate();
  const Reduction reduction = ReductionOf(settings_.mode);
  GXJPEGPlaneDescriptor planes = PlanesOf(image);
  // The call takes the stride of the full-size image. Rounding up keeps the reduced one: 100 bytes
  // at three quarters become 134, and three quarters of that is again 100 after truncation, where
  // 133 would give 99.
  planes.rowStride = (planes.rowStride * 4 + reduction.quarters - 1) / reduction.quarters;
  CheckStatus(GXJPEGDecoderDecodeToReducedBuffer(*this, settings_.format, &planes, reduction.h,
                                                 reduction.v));
  return image;
}

Image EngineDecoding::DecodeInBands() const {
  Image image = Allocate();
  for (uint8_t hasMore = 1; hasMore; CheckStatus(GXJPEGDecoderHasMoreRows(*this, &hasMore))) {
    // Each band is written from the start of the planes, so they have to begin at the band's own
    // top row.
    const GXJPEGPlaneDescriptor planes = PlanesOf(image, NextBand().top);
    CheckStatus(GXJPEGDecoderDecodeRows(*this, &planes));
  }
  return image;
}

GXJPEGError StatusOf(ByteSpan file, const EngineSettings& settings) {
  try {
    EngineDecode(file, settings);
    return eGXJPEGErrorNone;
  } catch (GXJPEGError status) {
    return status;
  }
}

}  // namespace QUOR::Test
