#pragma once

// Filtering down columns is natural for vectors: every lane has the same weight, whatever pixel or
// component it holds. So the pass along the rows is made the same pass, between two transpositions.
// A vector then holds one sample of as many rows as it has lanes, and reordering components or
// skipping filler is a matter of which vector is read.

#include <algorithm>
#include <cstring>
#include <new>

#include "imaging/resample/range.h"
#include "imaging/resample/tile_kernel.h"

namespace QUOR::Impl {

// A sample format: a vector of samples, and the weighted sum of such vectors, taken two at a time.
template <class Lanes>
struct Samples8 : Lanes {
  using typename Lanes::V;
  static constexpr size_t kSampleBytes = 1;

  QUOR_LANE_OP V InterleaveLow(V a, V b) { return Lanes::InterleaveLow8(a, b); }
  QUOR_LANE_OP V InterleaveHigh(V a, V b) { return Lanes::InterleaveHigh8(a, b); }

  class Sum {
   public:
    explicit Sum(int32_t /*totalWeight*/) {
      for (V& sum : sums_) sum = Lanes::Set32(kWeightOne / 2);
    }

    void Add(V a, V b, V weightPair) {
      const V low = InterleaveLow(a, b);
      const V high = InterleaveHigh(a, b);
      Accumulate(sums_[0], InterleaveLow(low, Lanes::Zero()), weightPair);
      Accumulate(sums_[1], InterleaveHigh(low, Lanes::Zero()), weightPair);
      Accumulate(sums_[2], InterleaveLow(high, Lanes::Zero()), weightPair);
      Accumulate(sums_[3], InterleaveHigh(high, Lanes::Zero()), weightPair);
    }

    V Round() const {
      return Lanes::PackUnsigned16(Narrow(sums_[0], sums_[1]), Narrow(sums_[2], sums_[3]));
    }

   private:
    V sums_[4];
  };

  QUOR_LANE_OP void Accumulate(V& sum, V samplePairs, V weightPair) {
    sum = Lanes::Add32(sum, Lanes::MultiplyAdd16(samplePairs, weightPair));
  }
  QUOR_LANE_OP V Narrow(V low, V high) {
    return Lanes::PackSigned32(Lanes::ShiftRight32(low, kWeightBits),
                               Lanes::ShiftRight32(high, kWeightBits));
  }
};

// The multiplier is signed, so 16-bit samples are summed less 32768. That also keeps the sum
// within 32 bits while the weights' magnitudes add up to less than four, and lets the signed pack
// do the clamping.
template <class Lanes>
struct Samples16 : Lanes {
  using typename Lanes::V;
  static constexpr size_t kSampleBytes = 2;
  static constexpr int32_t kOffset = 0x8000;

  QUOR_LANE_OP V InterleaveLow(V a, V b) { return Lanes::InterleaveLow16(a, b); }
  QUOR_LANE_OP V InterleaveHigh(V a, V b) { return Lanes::InterleaveHigh16(a, b); }

  class Sum {
   public:
    // The offset comes out of the sum times the total weight, and goes back in times one.
    explicit Sum(int32_t totalWeight)
        : low_(Lanes::Set32(kWeightOne / 2 + kOffset * (totalWeight - kWeightOne))), high_(low_) {}

    void Add(V a, V b, V weightPair) {
      a = FlipOffset(SwapBytes(a));
      b = FlipOffset(SwapBytes(b));
      Samples8<Lanes>::Accumulate(low_, InterleaveLow(a, b), weightPair);
      Samples8<Lanes>::Accumulate(high_, InterleaveHigh(a, b), weightPair);
    }

    V Round() const { return SwapBytes(FlipOffset(Samples8<Lanes>::Narrow(low_, high_))); }

   private:
    V low_;
    V high_;
  };

  QUOR_LANE_OP V FlipOffset(V a) { return Lanes::Xor(a, Lanes::Set16(kOffset)); }
  QUOR_LANE_OP V SwapBytes(V a) {
    return Lanes::Or(Lanes::ShiftLeft16(a, 8), Lanes::ShiftRightUnsigned16(a, 8));
  }
};

// Works through a tile in groups of as many rows as a vector has samples. In a short group the
// spare lanes compute on stale scratch, and are never copied out.
template <class Samples>
class TileFilter {
 public:
  explicit TileFilter(const Tile& tile)
      : tile_(tile),
        sourceBytes_(size_t{tile.source.width} * tile.source.samplesPerPixel * kSampleBytes),
        targetBytes_(size_t{tile.target.width} * tile.target.samplesPerPixel * kSampleBytes),
        rows_(tile.scratch),
        sourceColumns_(rows_ + kTileRows * tile.scratchRowBytes),
        targetColumns_(sourceColumns_ + kTileRows * tile.scratchRowBytes) {}

  void Run() const {
    for (uint32_t top = 0; top < tile_.height; top += kLanes) {
      const uint32_t height = tile_.height - top < kLanes ? tile_.height - top : kLanes;
      if (tile_.source.width <= tile_.pieceWidth) {
        for (uint32_t y = 0; y < height; ++y) {
          FilterRowVertical(tile_.rows[top + y], Row(y), {0, tile_.source.width});
        }
        RowsToColumns(sourceBytes_);
        FilterRowsHorizontal();
      } else {
        FilterInPieces(top, height);
      }
      ColumnsToRows();
      for (uint32_t y = 0; y < height; ++y) {
        std::memcpy(tile_.target.pixels + (top + y) * tile_.target.rowBytes, Row(y), targetBytes_);
      }
    }
  }

 private:
  using V = typename Samples::V;
  using Sum = typename Samples::Sum;
  static_assert(sizeof(Sum) <= kMaxSumBytes && kMaxSumBytes % alignof(Sum) == 0);
  static constexpr size_t kBytes = Samples::kBytes;
  static constexpr size_t kSampleBytes = Samples::kSampleBytes;
  static constexpr uint32_t kLanes = kBytes / kSampleBytes;
  // Transposition works on the squares of samples that lie in 128-bit halves.
  static constexpr size_t kSquareBytes = 16;
  static constexpr uint32_t kSquareSide = kSquareBytes / kSampleBytes;

  uint8_t* Row(uint32_t y) const { return rows_ + y * tile_.scratchRowBytes; }

  QUOR_LANE_OP V WeightPair(const int16_t* weights) {
    int32_t pair;
    std::memcpy(&pair, weights, sizeof(pair));
    return Samples::Set32(pair);
  }

  // Where the sample under each tap lies, counted from the contribution's first.
  struct Consecutive {
    uint32_t operator()(uint32_t tap) const { return tap; }
  };
  struct Listed {
    const uint32_t* offsets;
    uint32_t operator()(uint32_t tap) const { return offsets[tap]; }
  };

  struct LoadWhole {
    V operator()(const uint8_t* from) const { return Samples::Load(from); }
  };

  // Adds the taps `taps` of a contribution, whose samples lie `stride` bytes apart, to `sum`;
  // `origin` holds the sample `originOffset` places after the contribution's first. The sum is a
  // value, which stays in registers.
  template <class OffsetOf, class Load = LoadWhole>
  QUOR_LANE_OP Sum AddTaps(Sum sum, const uint8_t* origin, uint32_t originOffset, size_t stride,
                           const int16_t* weights, Range taps, OffsetOf offsetOf, Load load = {}) {
    const auto at = [=](uint32_t tap) { return origin + (offsetOf(tap) - originOffset) * stride; };
    uint32_t i = taps.first;
    for (; i + 1 < taps.end; i += 2) sum.Add(load(at(i)), load(at(i + 1)), WeightPair(weights + i));
    // A lone tap is paired with nothing, and its partner's weight may belong to the next taps.
    if (i < taps.end) {
      sum.Add(load(at(i)), Samples::Zero(), Samples::Set32(static_cast<uint16_t>(weights[i])));
    }
    return sum;
  }

  // The weighted sum of the vectors that lie `stride` bytes apart from `first` on, the sample of
  // the contribution's first weight.
  template <class OffsetOf, class Load = LoadWhole>
  QUOR_LANE_OP V Convolve(const uint8_t* first, size_t stride, const Contribution& taps,
                          OffsetOf offsetOf, Load load = {}) {
    return AddTaps(Sum(taps.total), first, 0, stride, taps.weights, {0, taps.count}, offsetOf, load)
        .Round();
  }

  // Reads no byte beyond the tile: the last vector overlaps the one before it. The columns count
  // pixels from the tile's left edge.
  void FilterRowVertical(const Contribution& taps, uint8_t* row, Range columns) const {
    if (taps.offsets == nullptr) return FilterRowVertical(taps, row, columns, Consecutive{});
    FilterRowVertical(taps, row, columns, Listed{taps.offsets});
  }

  template <class OffsetOf>
  void FilterRowVertical(const Contribution taps, uint8_t* row, Range columns,
                         OffsetOf offsetOf) const {
    const size_t stride = tile_.source.rowBytes;
    const size_t pixelBytes = size_t{tile_.source.samplesPerPixel} * kSampleBytes;
    const size_t length = columns.Count() * pixelBytes;
    const uint8_t* first =
        tile_.source.pixels + (taps.first - tile_.top) * stride + columns.first * pixelBytes;
    if (length < kBytes) {
      return Samples::Store(row, Convolve(first, stride, taps, offsetOf, [&](const uint8_t* from) {
                              V part = Samples::Zero();
                              std::memcpy(&part, from, length);
                              return part;
                            }));
    }
    const size_t last = length - kBytes;
    for (size_t x = 0; x < last; x += kBytes) {
      Samples::Store(row + x, Convolve(first + x, stride, taps, offsetOf));
    }
    Samples::Store(row + last, Convolve(first + last, stride, taps, offsetOf));
  }

  // Each component of one target column, whose taps start at `from`.
  template <class OffsetOf>
  QUOR_LANE_OP void ConvolveComponents(const Tile& tile, const Contribution& taps,
                                       const uint8_t* from, uint8_t* to, OffsetOf offsetOf) {
    const size_t sourceStride = tile.source.samplesPerPixel * kBytes;
    for (uint32_t c = 0; c < tile.componentCount; ++c) {
      Samples::Store(to + tile.target.order[c] * kBytes,
                     Convolve(from + tile.source.order[c] * kBytes, sourceStride, taps, offsetOf));
    }
  }

  void FilterRowsHorizontal() const {
    const Tile tile = tile_;  // A local copy, which the stores below cannot alias.
    const size_t sourceStride = tile.source.samplesPerPixel * kBytes;
    const size_t targetStride = tile.target.samplesPerPixel * kBytes;
    // Whatever place the order does not name is filler.
    std::memset(targetColumns_, 0, tile.target.width * targetStride);
    for (uint32_t x = 0; x < tile.target.width; ++x) {
      const Contribution taps = tile.columns[x];
      const uint8_t* from = sourceColumns_ + (taps.first - tile.left) * sourceStride;
      uint8_t* to = targetColumns_ + x * targetStride;
      if (taps.offsets == nullptr) {
        ConvolveComponents(tile, taps, from, to, Consecutive{});
      } else {
        ConvolveComponents(tile, taps, from, to, Listed{taps.offsets});
      }
    }
  }

  // A perfect shuffle rotates the bits of a sample's index by one; the transposition, by half.
  QUOR_LANE_OP void Transpose(V (&square)[kSquareSide]) {
    constexpr uint32_t kHalf = kSquareSide / 2;
#pragma GCC unroll 4
    for (uint32_t shuffled = 1; shuffled < kSquareSide; shuffled *= 2) {
      V next[kSquareSide];
      for (uint32_t i = 0; i < kHalf; ++i) {
        next[2 * i] = Samples::InterleaveLow(square[i], square[i + kHalf]);
        next[2 * i + 1] = Samples::InterleaveHigh(square[i], square[i + kHalf]);
      }
      for (uint32_t i = 0; i < kSquareSide; ++i) square[i] = next[i];
    }
  }

  // Sums of integers come out the same in any order, so a target sample may take its taps from
  // one piece of the source after another, and be rounded once they are all in.
  void FilterInPieces(uint32_t top, uint32_t height) const {
    const Tile tile = tile_;
    const uint32_t components = tile.componentCount;
    const auto sumOf = [&](uint32_t x, uint32_t c) {
      return std::launder(reinterpret_cast<Sum*>(tile.sums + (x * components + c) * kMaxSumBytes));
    };
    for (uint32_t x = 0; x < tile.target.width; ++x) {
      for (uint32_t c = 0; c < components; ++c) {
        new (tile.sums + (x * components + c) * kMaxSumBytes) Sum(tile.columns[x].total);
      }
    }

    const size_t sourceStride = tile.source.samplesPerPixel * kBytes;
    for (uint32_t start = 0; start < tile.source.width; start += tile.pieceWidth) {
      const Range piece = {start, std::min(start + tile.pieceWidth, tile.source.width)};
      for (uint32_t y = 0; y < height; ++y) FilterRowVertical(tile.rows[top + y], Row(y), piece);
      RowsToColumns(piece.Count() * tile.source.samplesPerPixel * kSampleBytes);

      const Range sources = {tile.left + piece.first, tile.left + piece.end};
      for (uint32_t x = 0; x < tile.target.width; ++x) {
        const Contribution& contribution = tile.columns[x];
        const Range taps = contribution.TapsOver(sources);
        if (taps.first == taps.end) continue;
        // The piece's first column, or the contribution's first sample where that lies further in.
        const uint32_t originSample = std::max(contribution.first, sources.first);
        const uint8_t* origin = sourceColumns_ + (originSample - sources.first) * sourceStride;
        const auto addTaps = [&](auto offsetOf) {
          for (uint32_t c = 0; c < components; ++c) {
            Sum* sum = sumOf(x, c);
            *sum = AddTaps(*sum, origin + tile.source.order[c] * kBytes,
                           originSample - contribution.first, sourceStride, contribution.weights,
                           taps, offsetOf);
          }
        };
        if (contribution.offsets == nullptr) {
          addTaps(Consecutive{});
        } else {
          addTaps(Listed{contribution.offsets});
        }
      }
    }

    const size_t targetStride = tile.target.samplesPerPixel * kBytes;
    std::memset(targetColumns_, 0, tile.target.width * targetStride);
    for (uint32_t x = 0; x < tile.target.width; ++x) {
      for (uint32_t c = 0; c < components; ++c) {
        Samples::Store(targetColumns_ + x * targetStride + tile.target.order[c] * kBytes,
                       sumOf(x, c)->Round());
      }
    }
  }

  void RowsToColumns(size_t rowBytes) const {
    const size_t stride = tile_.scratchRowBytes;
    uint8_t* columns = sourceColumns_;
    for (const uint8_t *from = rows_, *end = rows_ + rowBytes; from < end; from += kSquareBytes) {
      V square[kSquareSide];
      for (uint32_t i = 0; i < kSquareSide; ++i) {
        square[i] = Samples::LoadHalves(from + i * stride, kSquareSide * stride);
      }
      Transpose(square);
      for (uint32_t i = 0; i < kSquareSide; ++i) Samples::Store(columns + i * kBytes, square[i]);
      columns += sizeof(square);
    }
  }

  void ColumnsToRows() const {
    const size_t stride = tile_.scratchRowBytes;
    const uint8_t* columns = targetColumns_;
    for (uint8_t *to = rows_, *end = rows_ + targetBytes_; to < end; to += kSquareBytes) {
      V square[kSquareSide];
      for (uint32_t i = 0; i < kSquareSide; ++i) square[i] = Samples::Load(columns + i * kBytes);
      Transpose(square);
      for (uint32_t i = 0; i < kSquareSide; ++i) {
        Samples::StoreHalves(to + i * stride, kSquareSide * stride, square[i]);
      }
      columns += sizeof(square);
    }
  }

  const Tile& tile_;
  size_t sourceBytes_;  // In a row of the tile.
  size_t targetBytes_;
  uint8_t* rows_;
  uint8_t* sourceColumns_;
  uint8_t* targetColumns_;
};

template <class Lanes>
void FilterTile(const Tile& tile) {
  if (tile.bytesPerSample == 1) {
    TileFilter<Samples8<Lanes>>(tile).Run();
  } else {
    TileFilter<Samples16<Lanes>>(tile).Run();
  }
}

}  // namespace QUOR::Impl
