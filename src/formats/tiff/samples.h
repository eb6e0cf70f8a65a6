#pragma once

// From samples as a file stores them to samples as the host gets them.

#include <array>

#include "formats/tiff/image_info.h"

namespace QUOR::Impl::Tiff {

// Puts decompressed rows into the delivered layout: spreads grey over three colours, adds an opaque
// alpha, drops surplus samples, and turns 16-bit ones from the machine's order to high byte first.
class SamplePlacer {
 public:
  explicit SamplePlacer(const TiffImageInfo& info);

  // If so, rows can be decompressed where they belong.
  bool IsCopy() const { return isCopy_; }

  // `stored` is a row of whole pixels or, where the planes are separate, of the one named.
  void PlaceRow(const uint8_t* stored, uint8_t* delivered, uint32_t width,
                uint32_t plane = 0) const;

 private:
  static constexpr uint32_t kOpaque = UINT32_MAX;

  template <class Stored, class Delivered>
  void PlaceSamples(const uint8_t* stored, uint8_t* delivered, uint32_t width,
                    uint32_t plane) const;

  const TiffImageInfo& info_;
  std::array<uint32_t, kMaxComponents> sources_;  // For each component a sample, or kOpaque.
  bool keepsOrder_;
  bool isCopy_;
};

// Brings placed pixels into the library's conventions: alpha straight, and 0 for full ink.
void FixUpRow(const TiffImageInfo& info, uint8_t* pixels, uint32_t width);

// Sums up the differences in a row of 8-bit samples. `to` may be `from`.
void UndoHorizontalPredictor(const uint8_t* from, uint8_t* to, uint32_t width,
                             uint32_t samplesPerPixel);

}  // namespace QUOR::Impl::Tiff
