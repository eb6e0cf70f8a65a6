#pragma once

// The arithmetic of every separable filter: a tile is filtered down its columns, rounded to
// samples, and filtered along its rows.

#include <cstddef>
#include <cstdint>

#include "base/lanes.h"
#include "imaging/resample/range.h"

namespace QUOR::Impl {

constexpr int kWeightBits = 14;
constexpr int32_t kWeightOne = 1 << kWeightBits;

// The taps of one target sample.
struct Contribution {
  const int16_t* weights;  // A zero follows an odd number of them.
  // Null where the weights are those of consecutive samples. Otherwise, never falling, how far the
  // sample under each weight lies from the first: a reduction by thousands rounds most of its
  // weights to zero, and they are left out, and the taps over a run of alike rows are merged.
  const uint32_t* offsets;
  uint32_t first;  // The source sample under the first weight.
  uint32_t count;  // Of weights.
  int32_t total;   // Of the weights: kWeightOne, but for rounding.

  uint32_t OffsetOf(uint32_t tap) const { return offsets == nullptr ? tap : offsets[tap]; }
  // Past the source sample under the last weight.
  uint32_t End() const { return first + OffsetOf(count - 1) + 1; }
  // The taps whose samples lie in `samples`.
  Range TapsOver(Range samples) const {
    const auto tapAt = [&](uint32_t sample) {
      if (sample <= first) return 0u;
      const uint32_t offset = sample - first;
      if (offsets == nullptr) return std::min(offset, count);
      return static_cast<uint32_t>(std::lower_bound(offsets, offsets + count, offset) - offsets);
    };
    return {tapAt(samples.first), tapAt(samples.end)};
  }
};

// As many rows as the widest vector has bytes.
constexpr uint32_t kTileRows = 32;

template <class Byte>
struct TileSide {
  Byte* pixels;
  size_t rowBytes;
  uint32_t width;
  uint32_t samplesPerPixel;
  const uint32_t* order;
};

struct Tile {
  TileSide<const uint8_t> source;
  TileSide<uint8_t> target;
  uint32_t height;  // Of the target; at most kTileRows.
  uint32_t componentCount;
  uint32_t bytesPerSample;

  // One for each target column and row. They count source samples from the image's corner, and
  // `source` starts at (left, top).
  const Contribution* columns;
  const Contribution* rows;
  uint32_t left;
  uint32_t top;

  // Three areas of kTileRows x scratchRowBytes. A scratch row is a whole number of vectors, and
  // holds a row of the target side, and of the source side or of a piece of it.
  uint8_t* scratch;
  size_t scratchRowBytes;

  // A source wider than this many pixels, a multiple of kPieceAlignment, is filtered a piece at a
  // time, and the sums of each target sample are kept in `sums` meanwhile: kMaxSumBytes for each
  // component of each target pixel.
  uint32_t pieceWidth;
  uint8_t* sums;
};
constexpr size_t kTileScratchAreas = 3;
// So that a piece starts on a square of the transposition, whatever the size of a pixel.
constexpr uint32_t kPieceAlignment = 16;
// Four vectors of 32 bytes, for the sums of a vector of 8-bit samples.
constexpr size_t kMaxSumBytes = 128;

template <class Lanes>
void FilterTile(const Tile& tile);

}  // namespace QUOR::Impl
