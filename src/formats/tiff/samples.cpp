#include "formats/tiff/samples.h"

#include <emmintrin.h>

#include <algorithm>
#include <limits>

#include "base/byte_order.h"

namespace QUOR::Impl::Tiff {
namespace {

// Alpha follows the colours, and may itself be followed by other extra samples.
template <class Sample>
void UnpremultiplyAlpha(uint8_t* pixel, uint32_t width, uint32_t components, uint32_t colors) {
  constexpr uint32_t kMax = std::numeric_limits<Sample>::max();
  const size_t pixelBytes = components * sizeof(Sample);
  for (uint32_t x = 0; x < width; ++x, pixel += pixelBytes) {
    uint8_t* const alphaSample = pixel + colors * sizeof(Sample);
    const uint32_t alpha = LoadBE<Sample>(alphaSample);
    if (alpha == 0 || alpha == kMax) continue;
    for (uint8_t* sample = pixel; sample != alphaSample; sample += sizeof(Sample)) {
      const uint32_t color = LoadBE<Sample>(sample) * kMax / alpha;
      StoreBE<Sample>(sample, static_cast<Sample>(std::min(color, kMax)));
    }
  }
}

// `Inks` is an integer as wide as the four of them.
template <class Inks>
void InvertCmyk(uint8_t* pixel, uint32_t width, size_t pixelBytes) {
  for (uint32_t x = 0; x < width; ++x, pixel += pixelBytes) {
    StoreLE<Inks>(pixel, ~LoadLE<Inks>(pixel));
  }
}

// As libtiff converts the pages that it can read itself. The place of black becomes opaque.
void ConvertCmykToRgb(uint8_t* pixel, uint32_t width) {
  for (uint32_t x = 0; x < width; ++x, pixel += kInkCount) {
    const uint32_t white = 255 - pixel[3];
    for (int c = 0; c < 3; ++c) pixel[c] = static_cast<uint8_t>((255 - pixel[c]) * white / 255);
    pixel[3] = 255;
  }
}

// Combines each byte with the one `kShift` bytes before it, then with the one twice as far, and so
// on: adding makes each pixel the sum of those up to it, and or-ing copies the first over the rest.
template <int kShift, class Combine>
__m128i CombineShifted(__m128i v, Combine combine) {
  if constexpr (kShift >= 16) {
    return v;
  } else {
    return CombineShifted<2 * kShift>(combine(v, _mm_slli_si128(v, kShift)), combine);
  }
}

// The whole pixels of a vector at a time, each vector summed up alone and then raised by the last
// sum before it. That carry is the sum of the vectors' last pixels, so the vectors do not wait for
// one another: the one add that does is a byte add. `to` may be `from`.
template <int kSamples>
void Accumulate(const uint8_t* from, uint8_t* to, uint32_t width) {
  constexpr int kStep = 16 / kSamples * kSamples;  // Bytes of whole pixels.
  const __m128i pixels = _mm_srli_si128(_mm_set1_epi8(-1), 16 - kStep);
  const __m128i lastPixel = _mm_srli_si128(_mm_set1_epi8(-1), 16 - kSamples);
  const auto add = [](__m128i a, __m128i b) { return _mm_add_epi8(a, b); };
  const auto copy = [](__m128i a, __m128i b) { return _mm_or_si128(a, b); };
  const size_t bytes = size_t{width} * kSamples;
  __m128i carry = _mm_setzero_si128();
  size_t i = 0;
  for (; i + 16 <= bytes; i += kStep) {
    const __m128i differences = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    const __m128i sums = CombineShifted<kSamples>(differences, add);
    const __m128i summed = _mm_add_epi8(sums, carry);
    // The bytes after the whole pixels are stored as they came, since `to` may be `from`.
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(to + i),
        _mm_or_si128(_mm_and_si128(pixels, summed), _mm_andnot_si128(pixels, differences)));
    carry = _mm_add_epi8(
        carry, CombineShifted<kSamples>(
                   _mm_and_si128(lastPixel, _mm_srli_si128(sums, kStep - kSamples)), copy));
  }
  std::array<uint8_t, kSamples> sums{};
  if (i != 0) std::copy_n(to + i - kSamples, kSamples, sums.begin());
  for (; i < bytes; i += kSamples) {
    for (size_t s = 0; s < kSamples; ++s) to[i + s] = sums[s] += from[i + s];
  }
}

}  // namespace

SamplePlacer::SamplePlacer(const TiffImageInfo& info) : info_(info) {
  const bool spreadsGrey =
      info.photometric == PHOTOMETRIC_MINISBLACK && info.colorSpace == eQUORColorSpaceRGB;
  for (uint32_t c = 0; c < kMaxComponents; ++c) {
    const uint32_t sample = spreadsGrey ? std::max(c, 2u) - 2 : c;
    sources_[c] = sample < info.samplesPerPixel ? sample : kOpaque;
  }
  keepsOrder_ = !spreadsGrey && !info.separatePlanes &&
                info.samplesPerPixel == info.layout.componentCount &&
                info.bitsPerSample == info.layout.bitDepth;
  isCopy_ = keepsOrder_ && info.bitsPerSample == 8;
}

void SamplePlacer::PlaceRow(const uint8_t* stored, uint8_t* delivered, uint32_t width,
                            uint32_t plane) const {
  const size_t sampleCount = size_t{width} * info_.samplesPerPixel;
  if (isCopy_) {
    std::copy_n(stored, sampleCount, delivered);
  } else if (keepsOrder_) {
    SwapSampleBytes(stored, delivered, sampleCount);
  } else if (info_.bitsPerSample == 8) {
    PlaceSamples<uint8_t, uint8_t>(stored, delivered, width, plane);
  } else if (info_.layout.bitDepth == 8) {
    PlaceSamples<uint16_t, uint8_t>(stored, delivered, width, plane);
  } else {
    PlaceSamples<uint16_t, uint16_t>(stored, delivered, width, plane);
  }
}

template <class Stored, class Delivered>
void SamplePlacer::PlaceSamples(const uint8_t* stored, uint8_t* delivered, uint32_t width,
                                uint32_t plane) const {
  constexpr int kShift = 8 * (sizeof(Stored) - sizeof(Delivered));
  const bool planar = info_.separatePlanes;
  const size_t fromStep = (planar ? 1 : info_.samplesPerPixel) * sizeof(Stored);
  const size_t toStep = info_.layout.BytesPerPixel();

  for (uint32_t c = 0; c < info_.layout.componentCount; ++c) {
    uint8_t* const to = delivered + c * sizeof(Delivered);
    if (sources_[c] == kOpaque) {
      for (size_t x = 0; x < width; ++x) {
        StoreBE<Delivered>(to + x * toStep, std::numeric_limits<Delivered>::max());
      }
    } else if (!planar || sources_[c] == plane) {
      const uint8_t* const from = stored + (planar ? 0 : sources_[c]) * sizeof(Stored);
      for (size_t x = 0; x < width; ++x) {
        StoreBE<Delivered>(to + x * toStep, LoadLE<Stored>(from + x * fromStep) >> kShift);
      }
    }
  }
}

void FixUpRow(const TiffImageInfo& info, uint8_t* pixels, uint32_t width) {
  const PixelLayout& layout = info.layout;
  const bool wide = layout.bitDepth == 16;
  if (info.extraSamples == eQUORTransparencyAssociated) {
    (wide ? UnpremultiplyAlpha<uint16_t> : UnpremultiplyAlpha<uint8_t>)(pixels, width,
                                                                        layout.componentCount,
                                                                        info.DeliveredColorCount());
  }
  if (info.colorSpace == eQUORColorSpaceCMYK) {
    (wide ? InvertCmyk<uint64_t> : InvertCmyk<uint32_t>)(pixels, width, layout.BytesPerPixel());
  } else if (info.photometric == PHOTOMETRIC_SEPARATED && info.mode == DecodeMode::kRaw) {
    ConvertCmykToRgb(pixels, width);
  }
}

void UndoHorizontalPredictor(const uint8_t* from, uint8_t* to, uint32_t width,
                             uint32_t samplesPerPixel) {
  static constexpr std::array kByCount = {Accumulate<1>, Accumulate<2>, Accumulate<3>,
                                          Accumulate<4>, Accumulate<5>};
  kByCount.at(samplesPerPixel - 1)(from, to, width);
}

}  // namespace QUOR::Impl::Tiff
