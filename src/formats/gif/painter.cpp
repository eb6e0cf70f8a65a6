/*
 * Works out the finished pixel for each palette index once per frame, so that painting is a table
 * lookup. The constructor fills the table and two single pixels, the background and the cleared
 * one, and the const methods only read them. An indexed screen gets the indices as they are.
 */
#include "formats/gif/painter.h"

#include <algorithm>
#include <cstring>

namespace QUOR::Impl {
namespace {

constexpr uint32_t kAlpha = 3;

// Calls `body` with the component count as a constant, so that copying a pixel is a plain move.
template <class Body>
void WithPixelSize(uint32_t components, Body body) {
  switch (components) {
    case GifPixelFormat::kIndices:
      return body(std::integral_constant<size_t, GifPixelFormat::kIndices>());
    case GifPixelFormat::kRgb:
      return body(std::integral_constant<size_t, GifPixelFormat::kRgb>());
    default:
      return body(std::integral_constant<size_t, GifPixelFormat::kRgba>());
  }
}

}  // namespace

GifPainter::GifPainter(const GifFrame& frame, const GifPixelFormat& format)
    : components_(format.components) {
  for (uint32_t index = 0; index < kMaxPaletteEntries; ++index) {
    Pixel& entry = entries_[index];
    if (format.IsIndexed()) {
      entry[0] = static_cast<uint8_t>(index);
    } else {
      for (int c = 0; c < 3; ++c) entry[format.order[c]] = frame.table.colors[index][c];
      entry[kAlpha] = format.fillAlpha;
    }
  }
  transparentIndex_ = frame.TransparentIndex();
  // The background entry is read after this, so a background index that is also the transparent
  // one fills with alpha 0. On an indexed or RGB screen a fill copies fewer than four bytes of the
  // entry and leaves the alpha behind.
  if (transparentIndex_) entries_[*transparentIndex_][kAlpha] = 0;
  cleared_ = entries_[frame.backgroundIndex];
  cleared_[kAlpha] = 0;
  background_ =
      frame.control.disposal == eQUORGifDisposalKeep ? cleared_ : entries_[frame.backgroundIndex];
}

void GifPainter::Paint(const uint8_t* indices, size_t count, uint8_t* pixels) const {
  if (components_ == GifPixelFormat::kIndices) {
    std::copy_n(indices, count, pixels);
  } else {
    LookUpPixels(entries_, components_, indices, pixels, count);
  }
}

void GifPainter::PaintOver(const uint8_t* indices, size_t count, uint8_t* pixels) const {
  // Without a transparent index no pixel has to be kept, so the plain lookup does.
  if (!transparentIndex_) return Paint(indices, count, pixels);
  WithPixelSize(components_, [&, transparent = *transparentIndex_](auto size) {
    for (size_t x = 0; x < count; ++x) {
      // Choosing the source needs no branch, which the speckles of an animation would mislead.
      uint8_t* pixel = pixels + x * size;
      // The source may be the pixel itself, which memmove allows and memcpy does not.
      std::memmove(pixel, indices[x] == transparent ? pixel : entries_[indices[x]].data(), size);
    }
  });
}

void GifPainter::Fill(Pixel pixel, size_t count, uint8_t* pixels) const {
  WithPixelSize(components_, [&](auto size) {
    for (size_t x = 0; x < count; ++x) std::memcpy(pixels + x * size, pixel.data(), size);
  });
}

}  // namespace QUOR::Impl
