#pragma once

// The two stages that choose palette colours for a histogram that has too many.

#include <span>

#include "imaging/palette/color_histogram.h"

namespace QUOR::Impl {

// Red, green and blue, each from 0 to 255.
using Centroid = std::array<float, 3>;

enum class ColorDistance {
  kPlain,
  kWeighted,  // The squared differences of red, green and blue count 3 : 6 : 2.
};

// Cuts the colour cube into at most `wanted` boxes, always the most populated box next, and answers
// with their mean colours, by falling population.
Vector<Centroid> SplitColorBoxes(std::span<const HistogramEntry> entries, size_t wanted);

// Moves the centroids, but for the first `fixedCount`, to the means of the entries nearest to them.
void RefinePaletteKMeans(std::span<const HistogramEntry> entries, std::span<Centroid> centroids,
                         size_t fixedCount, ColorDistance distance);

}  // namespace QUOR::Impl
