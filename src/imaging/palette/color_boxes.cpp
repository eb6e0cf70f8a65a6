/*
 * Reduces a colour histogram to representative colours by cutting up the RGB cube. The box with
 * the most pixels is halved at its geometric middle until there are enough boxes or that choice
 * finds none to split; then each box gives its mean colour, the most populous first. All boxes
 * view one working array of entries, which splitting reorders in place.
 */
#include <algorithm>

#include "imaging/palette/quantizer.h"

namespace QUOR::Impl {
namespace {

enum Axis { kRed, kGreen, kBlue };

struct ColorBox {
  int Span(Axis axis) const { return high[axis] - low[axis]; }
  // Every axis needs at least three values, so a box that is thin on one axis stays whole however
  // long the others are.
  bool IsSplittable() const { return Span(kRed) > 1 && Span(kGreen) > 1 && Span(kBlue) > 1; }

  Rgb low;  // Both bounds belong to the box.
  Rgb high;
  std::span<HistogramEntry> entries;
  uint64_t count = 0;
};

Axis LongestAxis(const ColorBox& box) {
  // Red must be strictly longest; a tie of green and blue goes to blue.
  if (box.Span(kRed) > std::max(box.Span(kGreen), box.Span(kBlue))) return kRed;
  return box.Span(kGreen) > box.Span(kBlue) ? kGreen : kBlue;
}

// Halves the box on each of the axes in turn, and appends the pieces that hold any pixels.
void SplitColorBox(ColorBox box, std::span<const Axis> axes, Vector<ColorBox>& pieces) {
  if (box.entries.empty()) return;
  if (axes.empty()) {
    box.count = 0;
    for (const HistogramEntry& entry : box.entries) box.count += entry.count;
    return pieces.push_back(box);
  }

  const Axis axis = axes.front();
  const int middle = (box.low[axis] + box.high[axis]) / 2;
  // Reordering stays within this box's span, so other boxes keep their entries. A range of 0 to
  // 255 splits into 0 to 127 and 128 to 255.
  const auto firstUpper =
      std::partition(box.entries.begin(), box.entries.end(),
                     [&](const HistogramEntry& entry) { return entry.color[axis] <= middle; });
  ColorBox lower = box;
  lower.high[axis] = static_cast<uint8_t>(middle);
  lower.entries = {box.entries.begin(), firstUpper};
  SplitColorBox(lower, axes.subspan(1), pieces);
  ColorBox upper = box;
  upper.low[axis] = static_cast<uint8_t>(middle + 1);
  upper.entries = {firstUpper, box.entries.end()};
  SplitColorBox(upper, axes.subspan(1), pieces);
}

Centroid MeanColorOfBox(const ColorBox& box) {
  Centroid mean;
  for (Axis axis : {kRed, kGreen, kBlue}) {
    uint64_t sum = 0;
    for (const HistogramEntry& entry : box.entries) sum += entry.count * entry.color[axis];
    mean[axis] = static_cast<float>(static_cast<double>(sum) / static_cast<double>(box.count));
  }
  return mean;
}

}  // namespace

Vector<Centroid> SplitColorBoxes(std::span<const HistogramEntry> entries, size_t wanted) {
  // The pieces of a box take its place in the list, and of equal boxes the first always wins.
  Vector<HistogramEntry> sorted(entries.begin(), entries.end());
  Vector<ColorBox> boxes;
  // Without axes this only counts the pixels; an empty histogram leaves no box, and the result is
  // empty.
  SplitColorBox({.low = kBlack, .high = kWhite, .entries = sorted}, {}, boxes);

  Vector<ColorBox> pieces;
  while (boxes.size() < wanted) {
    const auto largest = std::ranges::max_element(
        boxes, {}, [](const ColorBox& box) { return box.IsSplittable() ? box.count : 0; });
    // When no box can be split, all compare as 0 and the first is returned, hence the second test.
    if (largest == boxes.end() || !largest->IsSplittable()) break;

    pieces.clear();
    // With 16 wanted, the boxes can go from 1 to 8 to 15, and a single halving then gives 16.
    if (boxes.size() + 8 <= wanted) {
      SplitColorBox(*largest, std::array{kBlue, kGreen, kRed}, pieces);
    } else {
      SplitColorBox(*largest, std::array{LongestAxis(*largest)}, pieces);
    }
    boxes.insert(boxes.erase(largest), pieces.begin(), pieces.end());
  }

  Vector<Centroid> means(boxes.size());
  for (Centroid& mean : means) {
    ColorBox& largest = *std::ranges::max_element(boxes, {}, &ColorBox::count);
    mean = MeanColorOfBox(largest);
    // Zeroed only after the mean has divided by it, so that the next pass finds the next largest.
    largest.count = 0;
  }
  return means;
}

}  // namespace QUOR::Impl
