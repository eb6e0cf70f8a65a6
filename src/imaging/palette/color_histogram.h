#pragma once

#include "base/buffer.h"
#include "imaging/palette/color.h"

namespace QUOR::Impl {

struct HistogramEntry {
  Rgb color;  // The middle of its bucket.
  uint8_t alpha;
  uint64_t count;
};

// The colours of an image and how often each occurs. It holds a bounded number of them, and makes
// room for more by dropping a low bit of every channel.
class ColorHistogram {
 public:
  ColorHistogram();

  // Counts the visible pixels, as opaque.
  void AddPixels(const PixelView& image);
  // Counts all pixels, each alpha apart, and gives up rather than lose precision.
  [[nodiscard]] bool AddPixelsKeepingAlpha(const PixelView& image);

  // Whether some of the pixels came with an alpha component.
  bool HasAlpha() const { return hasAlpha_; }
  // How many low bits of each channel have been dropped.
  uint32_t PrecisionShift() const { return precisionShift_; }
  // The colours that occur, by falling red, then green, blue and alpha.
  Vector<HistogramEntry> Entries() const;

 private:
  struct Slot {
    uint32_t key;    // 0xRRGGBBAA
    uint64_t count;  // 0 in a free slot.
  };

  uint32_t KeyMask() const;
  bool Add(uint32_t key, uint64_t count);
  void ReducePrecision();
  Vector<Slot> UsedSlots() const;

  Buffer<Slot> slots_;  // A hash table with linear probing.
  uint32_t otherColors_ = 0;
  uint32_t precisionShift_ = 0;
  bool hasAlpha_ = false;
};

}  // namespace QUOR::Impl
