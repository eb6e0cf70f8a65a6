/*
 * Holds the settings for writing one PNG, with defaults for whatever the host leaves alone.
 * AttemptPalette and ForcePalette set the same mode, so the later call decides. PngEncoder takes
 * its own copy when it is constructed, and changes made here afterwards do not reach it.
 */
#pragma once

#include <algorithm>
#include <optional>

#include "base/allocator.h"
#include "imaging/palette/color.h"
#include "quor/png.h"

namespace QUOR::Impl {

// The enumerations may hold any number; the encoder judges them when it writes.
struct PngEncodeOptions : QUORBase {
  enum class PaletteCreation { kNone, kAttempted, kForced };

  // Passing false also cancels an earlier ForcePalette, though forcedMethod and maxColors keep
  // their values.
  void AttemptPalette(bool attempt) {
    paletteCreation = attempt ? PaletteCreation::kAttempted : PaletteCreation::kNone;
  }

  void ForcePalette(QUORPngPaletteMethod method, uint32_t colors) {
    paletteCreation = PaletteCreation::kForced;
    forcedMethod = method;
    Require(colors <= kMaxPaletteEntries, eQUORErrorInvalidArgument);
    // A limit of 0 or 1 is raised to 2, so a forced palette may have at least two colours.
    maxColors = std::max(colors, 2u);
  }

  void SetDensity(uint32_t x, uint32_t y, QUORResolutionUnit unit) {
    densityX = x;
    densityY = y;
    Require(unit == eQUORResolutionAspectRatio || unit == eQUORResolutionPerMetre,
            eQUORErrorInvalidArgument);
    densityUnit = unit;
  }

  int level = 6;
  QUORPngInterlace interlace = eQUORPngInterlaceNone;
  std::optional<QUORPngFilterType> filter;  // Unset, libpng chooses by the colour type.
  bool parallel = false;

  PaletteCreation paletteCreation = PaletteCreation::kNone;
  QUORPngPaletteMethod forcedMethod = eQUORPngPaletteOwn;
  uint32_t maxColors = kMaxPaletteEntries;
  QUORPngPalettizationTechnique technique = eQUORPngPalettizationPlain;

  uint32_t densityX = 0;
  uint32_t densityY = 0;
  QUORResolutionUnit densityUnit = eQUORResolutionPerMetre;
};

}  // namespace QUOR::Impl
