/*
 * Chooses the palette for an image. BuildPalette lists the histogram's colours if they are exact
 * and fit, and otherwise refines the centroids from SplitColorBoxes by k-means; BuildExactPalette
 * lists them or gives up. Both begin with black and white at indices 0 and 1 and sort the rest by
 * hue. The transparent index and the alpha table are set only after that, since sorting moves
 * entries and starts a fresh record.
 */
#include "imaging/palette/palette.h"

#include <algorithm>
#include <cmath>

namespace QUOR::Impl {
namespace {

constexpr uint32_t kFixedCount = 2;

// Does not check for room; callers make sure that an entry is free.
void Append(PaletteRecord& palette, Rgb color, uint8_t alpha = kOpaque) {
  palette.colors[palette.entryCount] = color;
  palette.alphas[palette.entryCount++] = alpha;
}

void AppendTransparentEntry(PaletteRecord& palette) {
  palette.transparentIndex = static_cast<uint8_t>(palette.entryCount);
  Append(palette, kBlack, 0);
}

PaletteRecord FixedColors() {
  PaletteRecord palette;
  Append(palette, kBlack);
  Append(palette, kWhite);
  return palette;
}

// Hue, saturation and value, a byte each.
uint32_t HueOrder(Rgb color) {
  // Greys return their value alone, with hue and saturation 0, so the falling sort puts them last,
  // from light to dark.
  const auto [r, g, b] = color;
  const int value = std::max({r, g, b});
  const int chroma = value - std::min({r, g, b});
  if (chroma == 0) return value;

  const int fullCircle = 6 * chroma;
  // A sixth of the circle is `chroma` long. For (255, 0, 128) the angle is -128, which the added
  // full circle turns into 1402 of 1530, or hue byte 234.
  const int angle = r == value ? g - b : g == value ? 2 * chroma + b - r : 4 * chroma + r - g;
  const auto toByte = [](int part, int whole) { return part * 0xFFFF / whole >> 8; };
  return PackColor(toByte((angle + fullCircle) % fullCircle, fullCircle), toByte(chroma, value),
                   value);
}

// Sorts the entries after the fixed ones.
PaletteRecord FinalizePalette(const PaletteRecord& unsorted) {
  std::array<uint32_t, kMaxPaletteEntries> storage;
  const auto keys = std::span(storage).subspan(kFixedCount, unsorted.entryCount - kFixedCount);
  for (uint32_t i = kFixedCount; i < unsorted.entryCount; ++i) {
    // The low byte carries the old index through the sort, to fetch colour and alpha afterwards.
    storage[i] = HueOrder(unsorted.colors[i]) << 8 | i;
  }
  std::ranges::sort(keys, std::greater());

  PaletteRecord palette = FixedColors();
  for (uint32_t key : keys)
    Append(palette, unsorted.colors[key & 0xFF], unsorted.alphas[key & 0xFF]);
  return palette;
}

// The fixed colours and the entries, unless they are more than `room`.
std::optional<PaletteRecord> ListColors(std::span<const HistogramEntry> entries, uint32_t room) {
  PaletteRecord palette = FixedColors();
  for (const HistogramEntry& entry : entries) {
    // Already there as fixed colours. Black or white with another alpha is an entry of its own.
    if (entry.alpha == kOpaque && (entry.color == kBlack || entry.color == kWhite)) continue;
    if (palette.entryCount == room) return std::nullopt;
    Append(palette, entry.color, entry.alpha);
  }
  return FinalizePalette(palette);
}

PaletteRecord Quantize(std::span<const HistogramEntry> entries, uint32_t room,
                       ColorDistance distance) {
  PaletteRecord palette = FixedColors();
  if (room == kFixedCount) return palette;

  Vector<Centroid> centroids = SplitColorBoxes(entries, room - kFixedCount);
  // They go in front because k-means keeps the first kFixedCount centroids in place. They still
  // attract the entries near them, which leaves the others to the remaining colours.
  centroids.insert(centroids.begin(), {Centroid{0, 0, 0}, Centroid{255, 255, 255}});
  RefinePaletteKMeans(entries, centroids, kFixedCount, distance);

  const auto round = [](float channel) { return static_cast<uint8_t>(std::lround(channel)); };
  for (const Centroid& centroid : std::span(centroids).subspan(kFixedCount)) {
    Append(palette, {round(centroid[0]), round(centroid[1]), round(centroid[2])});
  }
  return FinalizePalette(palette);
}

}  // namespace

PaletteRecord BuildPalette(const ColorHistogram& histogram, uint32_t maxColors,
                           ColorDistance distance) {
  const uint32_t reserved = histogram.HasAlpha() ? 1 : 0;
  // At least the fixed colours always fit: with alpha, a maxColors of 0 becomes 3, less the
  // reserved one, and 300 becomes 255.
  const uint32_t room =
      std::clamp(maxColors, kFixedCount + reserved, kMaxPaletteEntries) - reserved;
  const Vector<HistogramEntry> entries = histogram.Entries();

  std::optional<PaletteRecord> palette;
  // After a loss of precision the entries are bucket middles and no longer the image's own
  // colours, so listing them would not be exact.
  if (histogram.PrecisionShift() == 0) palette = ListColors(entries, room);
  if (!palette) palette = Quantize(entries, room, distance);
  if (histogram.HasAlpha()) AppendTransparentEntry(*palette);
  return *palette;
}

std::optional<PaletteRecord> BuildExactPalette(const PixelView& image) {
  ColorHistogram histogram;
  if (!histogram.AddPixelsKeepingAlpha(image)) return std::nullopt;
  std::optional<PaletteRecord> palette = ListColors(histogram.Entries(), kMaxPaletteEntries);
  if (!palette || !histogram.HasAlpha()) return palette;

  const auto alphas = std::span(palette->alphas).first(palette->entryCount);
  const auto isPartial = [](uint8_t alpha) { return alpha != 0 && alpha != kOpaque; };
  // Partial alphas need the table. So does a full palette, which has no place left for a
  // transparent entry.
  if (palette->entryCount == kMaxPaletteEntries || std::ranges::any_of(alphas, isPartial)) {
    palette->alphaCount = palette->entryCount;
  } else if (const auto clear = std::ranges::find(alphas, 0); clear != alphas.end()) {
    // Only alphas 0 and 255 occur here. Of several clear entries the first gets the index.
    palette->transparentIndex = static_cast<uint8_t>(clear - alphas.begin());
  } else {
    AppendTransparentEntry(*palette);
  }
  return palette;
}

}  // namespace QUOR::Impl
