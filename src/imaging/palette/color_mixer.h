#pragma once

#include <span>

#include "imaging/palette/color_lookup.h"

namespace QUOR::Impl {

// For a colour that the palette lacks, finds sixteen entries whose mean comes close to it: each is
// the nearest to the colour plus half the error of those before.
//
// That is a chain of sixteen dependent lookups. The mixer follows the chains of many colours side
// by side, so that the lookups overlap and everything else compiles to vectors.
class ColorMixer {
 public:
  static constexpr size_t kBatch = 64;
  static constexpr size_t kShares = 16;

  explicit ColorMixer(const PaletteRecord& palette);

  // At most kBatch colours, packed.
  void Mix(std::span<const uint32_t> colors, NearestColorCache& cache);

  // An entry of the mix for colors[which]; the shares run from dark to light.
  uint8_t Share(size_t which, size_t share) const {
    return static_cast<uint8_t>(shares_[share][which]);
  }

 private:
  using Lane = std::array<int16_t, kBatch>;

  void SortShares();

  std::array<uint32_t, kMaxPaletteEntries> colors_;
  std::array<int16_t, kMaxPaletteEntries> sortKeys_;  // The luma less 128, then the index.
  int16_t errorWindow_;
  std::array<Lane, kShares> shares_{};
};

}  // namespace QUOR::Impl
