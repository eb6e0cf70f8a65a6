#pragma once

// What the library's conventions make of samples, in plain arithmetic.

#include <algorithm>
#include <optional>

#include "support/decoding.h"
#include "support/libtiff_judge.h"

namespace QUOR::Test {

// An image whose component c of each pixel is rule(sample, c), where sample(i) is the source's.
template <class Rule>
Image Mapped(const Image& source, uint32_t componentCount, uint32_t bitDepth, Rule rule) {
  Image result = Image::Blank(source.size, componentCount, bitDepth);
  for (uint32_t y = 0; y < source.size.height; ++y) {
    for (uint32_t x = 0; x < source.size.width; ++x) {
      const auto sample = [&](uint32_t i) { return source.At(x, y, i); };
      for (uint32_t c = 0; c < componentCount; ++c) result.Set(x, y, c, rule(sample, c));
    }
  }
  return result;
}

inline uint32_t MaxSample(const Image& image) { return (1u << image.bitDepth) - 1; }

// Sample `sources[c]` for each component, and opaque where the image has no such sample.
inline Image Picked(const Image& image, const std::vector<uint32_t>& sources) {
  return Mapped(image, sources.size(), image.bitDepth, [&](auto sample, uint32_t c) {
    return sources[c] < image.componentCount ? sample(sources[c]) : MaxSample(image);
  });
}

inline Image InksInverted(const Image& image) {
  return Mapped(image, image.componentCount, image.bitDepth, [&](auto sample, uint32_t c) {
    return c < 4 ? MaxSample(image) - sample(c) : sample(c);
  });
}

inline Image Premultiplied(const Image& image) {
  const uint32_t last = image.componentCount - 1;
  return Mapped(image, last + 1, image.bitDepth, [&](auto sample, uint32_t c) {
    return c == last ? sample(c) : sample(c) * sample(last) / MaxSample(image);
  });
}

// Only the colours before alpha are divided; the extra samples after it stay.
inline Image Unpremultiplied(const Image& image, std::optional<uint32_t> alphaAt = {}) {
  const uint32_t alpha = alphaAt.value_or(image.componentCount - 1);
  const uint32_t max = MaxSample(image);
  return Mapped(image, image.componentCount, image.bitDepth, [&](auto sample, uint32_t c) {
    return c >= alpha || sample(alpha) == 0 ? sample(c)
                                            : std::min(sample(c) * max / sample(alpha), max);
  });
}

inline void AddAlpha(DecodeOptions* options) {
  Check(QUORDecodeOptionsSetTransparency(options, eQUORTransparencyOptionAddAlpha, 0));
}

inline void WantRgb(DecodeOptions* options) {
  Check(QUORDecodeOptionsSetColorSpace(options, eQUORColorSpaceOptionRGB));
}

inline QUORError DecodeCode(ByteSpan file, const Configure& configure = {}) {
  return CodeOf([&] { Decode(file, configure); });
}

}  // namespace QUOR::Test
