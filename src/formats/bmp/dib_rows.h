#pragma once

// Between a bitmap's uncompressed rows and the host's pixels.

#include <optional>

#include "core/encoder.h"
#include "formats/bmp/dib.h"
#include "imaging/color_table.h"
#include "imaging/pixel_shuffle.h"

namespace QUOR::Impl {

// Turns stored rows of any depth into 8-bit colours.
class DibColorConverter {
 public:
  // `target` has three or four components. The fourth is `alpha` if that is given, which it must be
  // unless the bitmap has 16 or 32 bits.
  DibColorConverter(const DibFormat& format, const PixelLayout& target,
                    std::optional<uint8_t> alpha);

  void ConvertRow(const uint8_t* stored, uint8_t* pixels);
  // For a row that has a byte for each index, whatever the bitmap's depth.
  void ExpandIndices(const uint8_t* indices, uint8_t* pixels) const {
    colors_.Expand(indices, pixels, width_);
  }

 private:
  // One channel of a 16- or 32-bit pixel. Its mask need not be contiguous.
  class BitField {
   public:
    explicit BitField(uint32_t mask);
    uint8_t Extract(uint32_t pixel) const {
      const uint32_t value = (pixel >> shift_) & maximum_;
      return value < scaled_.size() ? scaled_[value] : Scale(value);
    }

   private:
    uint8_t Scale(uint64_t value) const;

    uint32_t shift_;
    uint32_t maximum_;
    std::array<uint8_t, 256> scaled_{};
  };

  template <class Word>
  void SplitBitFields(const uint8_t* stored, uint8_t* pixels) const;

  uint32_t width_;
  uint32_t bitsPerPixel_;
  ColorTable colors_;
  Vector<BitField> fields_;  // Blue, green, red, alpha; none if those are whole bytes already.
  PixelShuffle shuffle_;     // From blue, green, red and perhaps alpha.
  Buffer<uint8_t> scratch_;
};

// Writes the image from its last row to its first, each pixel as `shuffle` makes it.
void WriteDibRows(OutputStream& stream, const PixelView& image, const PixelShuffle& shuffle);

// Whether the host has said that its pixels begin with red, green and blue. Any others, described
// or not, are taken to be in the stored order.
bool IsRedFirst(const HostLayout& host);
// From the host's colour pixels to stored ones of as many components.
PixelShuffle ShuffleToDibColors(const PixelLayout& host, bool redFirst);

}  // namespace QUOR::Impl
