/*
 * Maps an image to palette indices through one of three mappers, which share the MapRow interface:
 * nearest colour, nearest colour with alpha, or dithered. MapRows cuts the image into bands that
 * run in parallel, and each band into strips. The lookup table is shared by all threads and only
 * read, while caches and mixers belong to a single mapper. What a cache holds affects speed but
 * not results, so the indices do not depend on which mapper gets which band.
 */
#include "imaging/palette/mapping.h"

#include <algorithm>

#include "imaging/palette/color_mixer.h"
#include "threading/parallel_for.h"

namespace QUOR::Impl {
namespace {

// Enough work to be worth a thread and its cache.
constexpr uint32_t kPixelsPerBand = 1 << 17;
// The ordered dither pattern, which holds each threshold from 0 to kBayerLevels - 1 once.
constexpr size_t kBayerSide = 8;
constexpr size_t kBayerLevels = kBayerSide * kBayerSide;

// A band is mapped strip by strip, since a pixel's colour recurs below it sooner than along its
// row, where the cache would have forgotten it.
constexpr size_t kStripWidth = 256;
// MapRow counts x from the left edge of its strip, so x % kBayerSide matches the image column only
// if strips start at multiples of 8.
static_assert(kStripWidth % kBayerSide == 0, "A strip holds whole dither patterns.");

constexpr uint8_t kBayerMatrix[kBayerSide][kBayerSide] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

class NearestMapper {
 public:
  NearestMapper(const PaletteRecord& palette, const ColorLookupTable& table)
      : transparentIndex_(palette.transparentIndex), cache_(table) {}

  void MapRow(ColorRow row, uint32_t /*y*/, std::span<uint8_t> indices) {
    for (size_t x = 0; x < indices.size(); ++x) {
      const bool transparent = transparentIndex_ && !row.IsVisible(x);
      // The lookup never answers with the transparent entry, so visible pixels cannot land on it.
      indices[x] = transparent ? *transparentIndex_ : cache_.Nearest(row.Color(x));
    }
  }

 private:
  std::optional<uint8_t> transparentIndex_;
  NearestColorCache cache_;
};

// Searches the whole palette in four channels, once for each colour as far as its memory goes.
class AlphaTableMapper {
 public:
  // Every slot starts with the true answer for pixel 0. Zeroed slots would match that pixel too,
  // but claim index 0 for it without a search.
  explicit AlphaTableMapper(const PaletteRecord& palette)
      : palette_(&palette), answers_(size_t{1} << kSlotBits, {.pixel = 0, .index = Search(0)}) {}

  void MapRow(ColorRow row, uint32_t /*y*/, std::span<uint8_t> indices) {
    for (size_t x = 0; x < indices.size(); ++x) {
      const uint32_t pixel = row.Color(x) << 8 | row.Alpha(x);
      Answer& answer = answers_[HashPixel(pixel, kSlotBits)];
      if (answer.pixel != pixel) answer = {pixel, Search(pixel)};
      indices[x] = answer.index;
    }
  }

 private:
  static constexpr uint32_t kSlotBits = 13;

  struct Answer {
    uint32_t pixel;  // 0xRRGGBBAA
    uint8_t index;
  };

  // Ranks as the lookup table does, with the index in the low byte, so the first of equally near
  // entries wins. Four squares add up to at most 260100, which leaves room for the shift by 8.
  uint8_t Search(uint32_t pixel) const {
    const Rgb color = UnpackColor(pixel >> 8);
    const auto square = [](int a, int b) { return static_cast<uint32_t>((a - b) * (a - b)); };
    uint32_t best = UINT32_MAX;
    for (uint32_t i = 0; i < palette_->entryCount; ++i) {
      // Entries past the end of the alpha table count as opaque.
      const uint8_t alpha = i < palette_->alphaCount ? palette_->alphas[i] : kOpaque;
      uint32_t distance = square(alpha, static_cast<uint8_t>(pixel));
      for (int c = 0; c < 3; ++c) distance += square(palette_->colors[i][c], color[c]);
      best = std::min(best, distance << 8 | i);
    }
    return static_cast<uint8_t>(best);
  }

  // Declared before answers_, whose initializer already calls Search and reads the palette through
  // this pointer.
  const PaletteRecord* palette_;
  Vector<Answer> answers_;
};

class DitheringMapper {
 public:
  DitheringMapper(const PaletteRecord& palette, const ColorLookupTable& table)
      : palette_(&palette), cache_(table), mixer_(palette) {}

  void MapRow(ColorRow row, uint32_t y, std::span<uint8_t> indices) {
    const uint8_t* thresholds = kBayerMatrix[y % kBayerSide];
    for (size_t next = 0; next < indices.size();) {
      const size_t count = CollectRuns(row, next, indices);
      // CollectRuns stops at a full batch or at the end of the row, so no runs means that the row
      // is done.
      if (count == 0) break;
      mixer_.Mix(std::span(colors_).first(count), cache_);
      for (size_t i = 0; i < count; ++i) {
        for (size_t x = runs_[i].begin; x < runs_[i].end; ++x) {
          // Scales a threshold to a share: 42 x 16 / 64 = 10. Each share thus gets four of the 64
          // places in the pattern. Multiplying first matters, as 42 / 64 would be 0.
          indices[x] =
              mixer_.Share(i, thresholds[x % kBayerSide] * ColorMixer::kShares / kBayerLevels);
        }
      }
    }
  }

 private:
  struct Run {
    // Columns within the strip, with `end` one past the last.
    size_t begin;
    size_t end;
  };

  // Goes on from column `next` until it has a batch of runs of one colour that need a mix, and
  // writes the pixels on the way that need none.
  size_t CollectRuns(ColorRow row, size_t& next, std::span<uint8_t> indices) {
    const std::optional<uint8_t> transparentIndex = palette_->transparentIndex;
    size_t count = 0;
    size_t x = next;
    // The loop ends as soon as the 64th run opens, so that run is one pixel long. If its colour
    // goes on, the next batch mixes it again with the same outcome.
    for (; x < indices.size() && count < ColorMixer::kBatch; ++x) {
      const uint32_t color = row.Color(x);
      if (transparentIndex && !row.IsVisible(x)) {
        indices[x] = *transparentIndex;
      } else if (count > 0 && runs_[count - 1].end == x && colors_[count - 1] == color) {
        // Only an unbroken run grows. In A A B A, with B in the palette, A gets the runs 0 to 2
        // and 3 to 4.
        ++runs_[count - 1].end;
      } else if (const uint8_t nearest = cache_.Nearest(color);
                 PackColor(palette_->colors[nearest]) == color) {
        indices[x] = nearest;
      } else {
        colors_[count] = color;
        runs_[count++] = {x, x + 1};
      }
    }
    next = x;
    return count;
  }

  const PaletteRecord* palette_;
  NearestColorCache cache_;
  ColorMixer mixer_;
  std::array<uint32_t, ColorMixer::kBatch> colors_{};
  std::array<Run, ColorMixer::kBatch> runs_{};
};

// Maps the rows band by band. Every thread has its own Mapper, made from `arguments`.
template <class Mapper, class... Arguments>
void MapRows(const PixelView& image, uint8_t* indices, const Arguments&... arguments) {
  // Also keeps a width of 0 out of the division below.
  if (IsEmpty(image.layout.size)) return;
  const size_t width = image.layout.size.width;
  const size_t height = image.layout.size.height;
  // Bands are whole rows: a width of 1000 gives 132 rows, the first count to reach 131072 pixels.
  const size_t bandRows = CeilDivide<size_t>(kPixelsPerBand, width);
  const size_t bands = CeilDivide(height, bandRows);

  Vector<Mapper> mappers;
  mappers.reserve(GXThreading::ParallelSlots(bands));
  while (mappers.size() < GXThreading::ParallelSlots(bands)) mappers.emplace_back(arguments...);
  // The slot picks the mapper, not the band, so a warm cache carries over to the slot's next band.
  // MapRow changes its mapper, so two threads must not use one at the same time.
  GXThreading::ParallelFor("PaletteMapping", bands, [&](size_t band, size_t slot) {
    const auto top = static_cast<uint32_t>(band * bandRows);
    for (size_t x = 0; x < width; x += kStripWidth) {
      for (uint32_t y = top; y < std::min(top + bandRows, height); ++y) {
        // Passes y as the row of the whole image, which lets the dither pattern run on across
        // bands. The last strip may be narrower.
        mappers[slot].MapRow(ColorRow(image, y, x), y,
                             {indices + y * width + x, std::min(kStripWidth, width - x)});
      }
    }
  });
}

}  // namespace

void MapPixelsToPalette(const PixelView& image, const PaletteRecord& palette, uint8_t* indices) {
  if (palette.alphaCount > 0) {
    MapRows<AlphaTableMapper>(image, indices, palette);
  } else {
    // The temporary table lives until MapRows returns, and so outlasts the mappers that point to
    // it.
    MapRows<NearestMapper>(image, indices, palette, ColorLookupTable(palette));
  }
}

void PaletteDither(const PixelView& image, const PaletteRecord& palette, uint8_t* indices) {
  MapRows<DitheringMapper>(image, indices, palette, ColorLookupTable(palette));
}

}  // namespace QUOR::Impl
