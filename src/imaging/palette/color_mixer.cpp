#include "imaging/palette/color_mixer.h"

#include "base/lanes.h"

namespace QUOR::Impl {
namespace {

// How far a share may be sought from its colour: about half the spacing of the largest regular
// colour cube that a palette of this size could hold.
int16_t ErrorWindow(uint32_t entryCount) {
  if (entryCount >= 6 * 6 * 6) return 25;
  if (entryCount >= 5 * 5 * 5) return 32;
  if (entryCount >= 4 * 4 * 4) return 42;
  if (entryCount >= 3 * 3 * 3) return 64;
  return 127;
}

// 0.30 R + 0.59 G + 0.11 B in 14-bit fixed point.
int Luma(Rgb color) { return (4915 * color[0] + 9667 * color[1] + 1802 * color[2] + 8192) >> 14; }

int16_t Channel(uint32_t color, int c) {
  return static_cast<int16_t>(color >> (16 - 8 * c) & 0xFF);
}

// By value and without a branch, unlike std::clamp.
int16_t Clamp(int16_t value, int16_t low, int16_t high) {
  value = value < low ? low : value;
  return value > high ? high : value;
}

}  // namespace

ColorMixer::ColorMixer(const PaletteRecord& palette)
    : errorWindow_(ErrorWindow(palette.entryCount)) {
  for (int i = 0; i < int{kMaxPaletteEntries}; ++i) {
    colors_[i] = PackColor(palette.colors[i]);
    sortKeys_[i] = static_cast<int16_t>((Luma(palette.colors[i]) - 128) * 256 + i);
  }
}

void ColorMixer::Mix(std::span<const uint32_t> colors, NearestColorCache& cache) {
  const size_t count = colors.size();
  const int16_t window = errorWindow_;
  Lane wanted[3] = {};
  for (size_t i = 0; i < count; ++i) {
    for (int c = 0; c < 3; ++c) wanted[c][i] = Channel(colors[i], c);
  }

  Lane errors[3] = {};
  std::array<uint32_t, kBatch> targets;
  std::array<uint32_t, kBatch> slots;
  std::array<uint32_t, kBatch> found{};
  for (Lane& share : shares_) {
    for (size_t i = 0; i < kBatch; ++i) {
      const auto target = [&](int c) {
        const int16_t correction = Clamp(errors[c][i] >> 1, -window, window);
        return static_cast<uint16_t>(Clamp(wanted[c][i] + correction, 0, 255));
      };
      targets[i] = PackColor(target(0), target(1), target(2));
      slots[i] = NearestColorCache::SlotOf(targets[i]);
    }
    for (size_t i = 0; i < count; ++i) {
      const uint8_t nearest = cache.Nearest(targets[i], slots[i]);
      found[i] = colors_[nearest];
      share[i] = sortKeys_[nearest];
    }
    for (size_t i = 0; i < kBatch; ++i) {
      for (int c = 0; c < 3; ++c) errors[c][i] += wanted[c][i] - Channel(found[i], c);
    }
  }
  SortShares();
}

// Batcher's merge exchange, a sorting network: its steps do not depend on the data.
void ColorMixer::SortShares() {
  const auto order = [](Lane& low, Lane& high) {
    for (size_t i = 0; i < kBatch; i += Sse2::kBytes / sizeof(int16_t)) {
      const Sse2::V a = Sse2::Load(&low[i]);
      const Sse2::V b = Sse2::Load(&high[i]);
      Sse2::Store(&low[i], Sse2::Min16(a, b));
      Sse2::Store(&high[i], Sse2::Max16(a, b));
    }
  };
  for (size_t run = 1; run < kShares; run *= 2) {
    for (size_t gap = run; gap > 0; gap /= 2) {
      for (size_t first = gap % run; first + gap < kShares; first += 2 * gap) {
        for (size_t i = first; i < first + gap; ++i) {
          const bool sameMerge = (i ^ (i + gap)) < 2 * run;
          if (sameMerge) order(shares_[i], shares_[i + gap]);
        }
      }
    }
  }
}

}  // namespace QUOR::Impl
