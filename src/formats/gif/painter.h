#pragma once

#include "formats/gif/gif_parser.h"
#include "imaging/color_table.h"

namespace QUOR::Impl {

// What the pixels of the screen look like.
struct GifPixelFormat {
  static constexpr uint32_t kIndices = 1;
  static constexpr uint32_t kRgb = 3;
  static constexpr uint32_t kRgba = 4;

  bool IsIndexed() const { return components == kIndices; }

  uint32_t components = kIndices;
  ComponentOrder order = kNaturalOrder;
  uint8_t fillAlpha = kOpaque;  // Of every pixel that is not transparent.
};

// Turns the indices of one frame into pixels.
class GifPainter {
 public:
  GifPainter(const GifFrame& frame, const GifPixelFormat& format);

  void Paint(const uint8_t* indices, size_t count, uint8_t* pixels) const;
  // Leaves the pixels alone where the frame is transparent.
  void PaintOver(const uint8_t* indices, size_t count, uint8_t* pixels) const;
  // What surrounds the frame where there is nothing under it.
  void FillBackground(size_t count, uint8_t* pixels) const { Fill(background_, count, pixels); }
  // The background's colour, fully transparent.
  void Clear(size_t count, uint8_t* pixels) const { Fill(cleared_, count, pixels); }

 private:
  using Pixel = PixelTable::value_type;

  void Fill(Pixel pixel, size_t count, uint8_t* pixels) const;

  uint32_t components_;
  std::optional<uint8_t> transparentIndex_;
  PixelTable entries_{};
  Pixel background_;
  Pixel cleared_;
};

}  // namespace QUOR::Impl
