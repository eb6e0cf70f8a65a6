/*
 * Rewrites the colours of pixels in place, to blend them onto white or to undo that. Rewrite picks
 * the sample type by bit depth, RewriteColors walks the pixels, and the rule passed as a template
 * does the arithmetic for one sample. Samples of 16 bits are read and stored big-endian.
 */
#include "imaging/alpha.h"

#include <limits>

#include "base/byte_order.h"

namespace QUOR::Impl {
namespace {

template <class Sample>
struct Flatten {
  static constexpr uint32_t kMax = std::numeric_limits<Sample>::max();
  static uint32_t Apply(uint32_t color, uint32_t alpha) {
    // At 8 bits, colour 100 with alpha 128 gives 50 + 255 - 128 = 177. Even 65535 * 65535 fits 32
    // bits.
    return color * alpha / kMax + kMax - alpha;
  }
};

template <class Sample>
struct Unflatten {
  static constexpr uint32_t kMax = std::numeric_limits<Sample>::max();
  static uint32_t Apply(uint32_t color, uint32_t alpha) {
    // An invisible pixel has no colour to recover: it becomes black at 8 bits, and stays at 16.
    if (alpha == 0) return sizeof(Sample) == 1 ? 0 : color;
    // Colour 177 with alpha 128 gives 50 * 255 / 128 = 99; the 100 it came from is missed by one
    // because both divisions round down. A sum below kMax cannot come from flattening and would
    // wrap, so it becomes 0.
    return color + alpha < kMax ? 0 : (color + alpha - kMax) * kMax / alpha;
  }
};

template <class Sample, class Rule>
void RewriteColors(const PixelLayout layout, uint8_t* pixels) {
  const uint32_t colorCount = layout.componentCount - 1;
  for (uint32_t y = 0; y < layout.size.height; ++y) {
    uint8_t* pixel = pixels + y * layout.rowBytes;
    for (uint32_t x = 0; x < layout.size.width; ++x, pixel += layout.BytesPerPixel()) {
      const uint32_t alpha = LoadBE<Sample>(pixel + layout.order[colorCount] * sizeof(Sample));
      if (alpha == Rule::kMax) continue;  // Neither rule changes an opaque pixel.
      for (uint32_t c = 0; c < colorCount; ++c) {
        uint8_t* sample = pixel + layout.order[c] * sizeof(Sample);
        StoreBE<Sample>(sample, static_cast<Sample>(Rule::Apply(LoadBE<Sample>(sample), alpha)));
      }
    }
  }
}

template <template <class> class Rule>
void Rewrite(const PixelLayout& layout, uint8_t* pixels) {
  if (layout.bitDepth == 8) RewriteColors<uint8_t, Rule<uint8_t>>(layout, pixels);
  if (layout.bitDepth == 16) RewriteColors<uint16_t, Rule<uint16_t>>(layout, pixels);
}

}  // namespace

void FlattenAlphaOnWhite(const PixelLayout& layout, uint8_t* pixels) {
  Rewrite<Flatten>(layout, pixels);
}

void UnflattenAlphaFromWhite(const PixelLayout& layout, uint8_t* pixels) {
  Rewrite<Unflatten>(layout, pixels);
}

}  // namespace QUOR::Impl
