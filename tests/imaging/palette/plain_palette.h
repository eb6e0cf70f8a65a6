#pragma once

// The palette arithmetic in its plainest and slowest form, as a judge of the quick one.

#include <map>
#include <vector>

#include "imaging/palette/palette.h"

namespace QUOR::Test::Plain {

using Impl::Centroid;
using Impl::Rgb;
using Counts = std::map<Rgb, uint64_t, std::greater<>>;

Counts CountColors(const std::vector<Rgb>& pixels);

// Black, white and at most `count` - 2 chosen colours, in no particular order.
std::vector<Rgb> Quantize(const Counts& counts, size_t count, bool weighted);

class Lookup {
 public:
  explicit Lookup(const Impl::PaletteRecord& palette);

  int Nearest(Rgb color) const;
  int Dither(Rgb color, int x, int y) const;

 private:
  struct Cell {
    std::array<int, 3> low;
    int side;
    std::vector<int> candidates;
    std::vector<Cell> children;
  };

  std::pair<int, int> Rank(int index, std::array<int, 3> point) const;
  int NearestOf(const std::vector<int>& indices, std::array<int, 3> point) const;
  Cell Fill(std::array<int, 3> low, int side) const;
  bool Refine(Cell& cell, size_t threshold);

  Impl::PaletteRecord palette_;
  std::vector<int> all_;
  std::vector<Cell> top_;
  int used_ = 512;
};

}  // namespace QUOR::Test::Plain
