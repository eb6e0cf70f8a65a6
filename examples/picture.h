#pragma once

// Pixels between a decoder and an encoder. Changing their colour model is the host's business.

#include "host.h"

struct Picture {
  uint32_t Colors() const {
    return colorSpace == eQUORColorSpaceGrey ? 1 : colorSpace == eQUORColorSpaceCMYK ? 4 : 3;
  }
  uint32_t Components() const { return Colors() + hasAlpha; }

  // Describes the natural order, without filler or padding.
  void LayOutPlainly() {
    order = {0, 1, 2, 3};
    bitsPerPixel = Components() * bitDepth;
    rowBytes = uint64_t{size.width} * bitsPerPixel / 8;
  }

  // Samples of 16 bits lie high byte first.
  uint32_t Sample(uint32_t x, uint32_t y, uint32_t component) const {
    const uint64_t bit = uint64_t{x} * bitsPerPixel + order[component] * bitDepth;
    const uint8_t* sample = &pixels[y * rowBytes + bit / 8];
    return bitDepth == 16 ? sample[0] << 8 | sample[1] : sample[0];
  }
  void Append(uint32_t sample) {
    if (bitDepth == 16) pixels.push_back(static_cast<uint8_t>(sample >> 8));
    pixels.push_back(static_cast<uint8_t>(sample));
  }

  QUOR::QUORDimension size;
  uint32_t colorSpace = eQUORColorSpaceRGB;  // Grey, RGB, or CMYK with 0 for full ink.
  bool hasAlpha = false;
  uint32_t bitDepth = 8;
  std::vector<uint32_t> order;
  uint32_t bitsPerPixel = 0;
  uint64_t rowBytes = 0;
  Bytes pixels;
  Bytes iccProfile;
};

// The picture, plainly laid out, in its own colour space or RGB. Without alpha it lies on white.
inline Picture Convert(const Picture& from, uint32_t colorSpace, bool hasAlpha) {
  Picture to = {from.size, colorSpace, hasAlpha, from.bitDepth};
  to.LayOutPlainly();
  to.pixels.reserve(to.rowBytes * to.size.height);
  if (colorSpace == from.colorSpace) to.iccProfile = from.iccProfile;

  const uint32_t full = (1 << from.bitDepth) - 1;
  const bool foldsBlack = from.Colors() > to.Colors();
  for (uint32_t y = 0; y < to.size.height; ++y) {
    for (uint32_t x = 0; x < to.size.width; ++x) {
      const uint32_t alpha = from.hasAlpha ? from.Sample(x, y, from.Colors()) : full;
      for (uint32_t c = 0; c < to.Colors(); ++c) {
        uint32_t color = from.Sample(x, y, std::min(c, from.Colors() - 1));
        if (foldsBlack) color = color * from.Sample(x, y, 3) / full;
        if (!hasAlpha && alpha != full) color = full - (full - color) * alpha / full;
        to.Append(color);
      }
      if (hasAlpha) to.Append(alpha);
    }
  }
  return to;
}
