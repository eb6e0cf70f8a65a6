#include "imaging/palette/color_histogram.h"

#include <algorithm>

namespace QUOR::Impl {
namespace {

// Opaque black and white always have a place; so many others fit beside them.
constexpr uint32_t kMaxOtherColors = 4093;
constexpr uint32_t kBlackKey = 0x000000FF;
constexpr uint32_t kWhiteKey = 0xFFFFFFFF;

// At most a quarter of the slots are used, so a probe seldom needs a second step.
constexpr uint32_t kSlotBits = 14;
constexpr uint32_t kSlotCount = 1 << kSlotBits;

}  // namespace

ColorHistogram::ColorHistogram() : slots_(Buffer<Slot>::Zeroed(kSlotCount)) {}

void ColorHistogram::AddPixels(const PixelView& image) {
  hasAlpha_ |= ColorRow::HasAlpha(image.layout);
  uint32_t mask = KeyMask();
  for (uint32_t y = 0; y < image.layout.size.height; ++y) {
    const ColorRow row(image, y);
    for (uint32_t x = 0; x < image.layout.size.width; ++x) {
      if (!row.IsVisible(x)) continue;
      const uint32_t key = row.Color(x) << 8 | kOpaque;
      while (!Add(key & mask, 1)) {
        ReducePrecision();
        mask = KeyMask();
      }
    }
  }
}

bool ColorHistogram::AddPixelsKeepingAlpha(const PixelView& image) {
  hasAlpha_ |= ColorRow::HasAlpha(image.layout);
  for (uint32_t y = 0; y < image.layout.size.height; ++y) {
    const ColorRow row(image, y);
    for (uint32_t x = 0; x < image.layout.size.width; ++x) {
      if (!Add(row.Color(x) << 8 | row.Alpha(x), 1)) return false;
    }
  }
  return true;
}

Vector<HistogramEntry> ColorHistogram::Entries() const {
  Vector<Slot> used = UsedSlots();
  std::ranges::sort(used, std::greater(), &Slot::key);

  // The middle of a bucket only sets a dropped bit, so white stays white.
  const uint32_t half = (1u << precisionShift_) / 2;
  Vector<HistogramEntry> entries;
  entries.reserve(used.size());
  for (const Slot& slot : used) {
    entries.push_back({.color = UnpackColor(slot.key >> 8 | PackColor(half, half, half)),
                       .alpha = static_cast<uint8_t>(slot.key),
                       .count = slot.count});
  }
  return entries;
}

uint32_t ColorHistogram::KeyMask() const {
  const uint32_t channel = 0xFF << precisionShift_ & 0xFF;
  return PackColor(channel, channel, channel) << 8 | kOpaque;
}

// Answers false if the key is new and there is no room for it.
inline bool ColorHistogram::Add(uint32_t key, uint64_t count) {
  for (uint32_t at = HashPixel(key, kSlotBits);; at = (at + 1) % kSlotCount) {
    Slot& slot = slots_[at];
    if (slot.count == 0) {
      if (key != kBlackKey && key != kWhiteKey) {
        if (otherColors_ == kMaxOtherColors) return false;
        ++otherColors_;
      }
      slot = {key, count};
      return true;
    }
    if (slot.key == key) {
      slot.count += count;
      return true;
    }
  }
}

void ColorHistogram::ReducePrecision() {
  const Vector<Slot> used = UsedSlots();
  std::ranges::fill(slots_, Slot{});
  otherColors_ = 0;
  ++precisionShift_;

  // Pure white, once seen, keeps its key and takes in what has been counted in its bucket.
  const uint32_t mask = KeyMask();
  const bool hasWhite = std::ranges::find(used, kWhiteKey, &Slot::key) != used.end();
  for (const Slot& slot : used) {
    const uint32_t key = slot.key & mask;
    Add(hasWhite && key == mask ? kWhiteKey : key, slot.count);
  }
}

Vector<ColorHistogram::Slot> ColorHistogram::UsedSlots() const {
  Vector<Slot> used;
  used.reserve(otherColors_ + 2);
  for (const Slot& slot : slots_) {
    if (slot.count != 0) used.push_back(slot);
  }
  return used;
}

}  // namespace QUOR::Impl
