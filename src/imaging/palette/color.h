#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "imaging/pixel_layout.h"

namespace QUOR::Impl {

// Red, green, blue.
using Rgb = std::array<uint8_t, 3>;
constexpr Rgb kBlack = {0, 0, 0};
constexpr Rgb kWhite = {255, 255, 255};

constexpr uint8_t kOpaque = 255;
// Where a palette has just one transparent entry, it stands for the pixels below this alpha.
constexpr uint8_t kLeastVisibleAlpha = 128;

// A colour as the number 0xRRGGBB.
constexpr uint32_t PackColor(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }
constexpr uint32_t PackColor(Rgb color) { return PackColor(color[0], color[1], color[2]); }
constexpr Rgb UnpackColor(uint32_t color) {
  return {static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8),
          static_cast<uint8_t>(color)};
}

// Spreads pixels over 2^bits slots; the factor is 2^32 over the golden ratio.
constexpr uint32_t HashPixel(uint32_t pixel, uint32_t bits) {
  return pixel * 0x9E3779B1 >> (32 - bits);
}

constexpr uint32_t kMaxPaletteEntries = 256;

struct PaletteRecord {
  std::array<Rgb, kMaxPaletteEntries> colors{};  // Black from entryCount on.
  std::array<uint8_t, kMaxPaletteEntries> alphas{};
  uint32_t entryCount = 0;
  uint32_t alphaCount = 0;  // The entries from here on are opaque; 0 without an alpha table.
  std::optional<uint8_t> transparentIndex;
};

// One row of the pixels that the palette functions take: 8-bit RGB, with alpha if the layout has a
// fourth component.
class ColorRow {
 public:
  ColorRow(const PixelView& image, uint32_t y, size_t firstColumn = 0)
      : row_(image.Row(y) + firstColumn * image.layout.BytesPerPixel()),
        step_(image.layout.BytesPerPixel()),
        hasAlpha_(HasAlpha(image.layout)) {
    std::copy_n(image.layout.order.begin(), order_.size(), order_.begin());
  }

  static bool HasAlpha(const PixelLayout& layout) { return layout.componentCount > 3; }

  uint32_t Color(size_t x) const { return PackColor(Sample(x, 0), Sample(x, 1), Sample(x, 2)); }
  uint8_t Alpha(size_t x) const { return hasAlpha_ ? Sample(x, 3) : kOpaque; }
  bool IsVisible(size_t x) const { return Alpha(x) >= kLeastVisibleAlpha; }

 private:
  uint8_t Sample(size_t x, int component) const { return row_[x * step_ + order_[component]]; }

  const uint8_t* row_;
  size_t step_;
  std::array<uint32_t, 4> order_;
  bool hasAlpha_;
};

}  // namespace QUOR::Impl
