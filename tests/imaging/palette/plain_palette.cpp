/*
 * Counts colours, reduces them to a palette and looks up the nearest or dithered entry, by going
 * through all colours or entries where a quick version would take shortcuts. The counts from
 * CountColors feed Quantize, which seeds centroids with the means of split boxes and then
 * alternates Assign and Move until they settle. Lookup builds a tree of cells with candidate
 * entries once, in its constructor; Nearest descends it, and Dither calls Nearest 16 times per
 * pixel. Order matters throughout, since ties are settled by position.
 */
#include "plain_palette.h"

#include <algorithm>
#include <cmath>

namespace QUOR::Test::Plain {
namespace {

// Clears the low `shift` bits of each channel and puts `low` in: 183 at a shift of 3 gives 176.
Rgb Masked(Rgb color, int shift, int low = 0) {
  for (uint8_t& channel : color) channel = (channel >> shift << shift) | low;
  return color;
}

// Both bounds are inclusive. The count and sums hold only after Measured.
struct Box {
  std::array<int, 3> low = {0, 0, 0};
  std::array<int, 3> high = {255, 255, 255};
  double count = 0;
  std::array<double, 3> sums{};
};

Box Measured(Box box, const Counts& counts) {
  // Drops the count and sums that a child has copied from its parent, which would otherwise be
  // added to.
  box = {box.low, box.high};
  for (const auto& [color, count] : counts) {
    bool inside = true;
    for (int c = 0; c < 3; ++c) inside &= color[c] >= box.low[c] && color[c] <= box.high[c];
    if (!inside) continue;
    box.count += count;
    for (int c = 0; c < 3; ++c) box.sums[c] += count * color[c];
  }
  return box;
}

std::vector<Box> Split(const Box& box, bool inTwo, const Counts& counts) {
  const auto span = [&](int c) { return box.high[c] - box.low[c]; };
  // Picks the widest axis. On a tie green goes before red, and blue before both.
  const int axis = span(0) > span(1) && span(0) > span(2)    ? 0
                   : span(1) >= span(0) && span(1) > span(2) ? 1
                                                             : 2;
  std::vector<Box> children;
  // When splitting in eight, bit c of k chooses the half of channel c; in two, k itself chooses. 0
  // to 255 becomes 0 to 127 and 128 to 255.
  for (int k = 0; k < (inTwo ? 2 : 8); ++k) {
    Box child = box;
    for (int c = 0; c < 3; ++c) {
      if (inTwo && c != axis) continue;
      const int middle = (box.low[c] + box.high[c]) / 2;
      (inTwo ? k : k >> c & 1) ? child.low[c] = middle + 1 : child.high[c] = middle;
    }
    child = Measured(child, counts);
    if (child.count > 0) children.push_back(child);
  }
  return children;
}

std::vector<Box> SplitBoxes(const Counts& counts, int wanted) {
  std::vector<Box> leaves = {Measured({}, counts)};
  while (std::ssize(leaves) < wanted) {
    auto best = leaves.end();
    for (auto leaf = leaves.begin(); leaf != leaves.end(); ++leaf) {
      bool thick = true;
      for (int c = 0; c < 3; ++c) thick &= leaf->high[c] - leaf->low[c] > 1;
      // Of boxes with equal counts the earliest is split, so the order of the leaves affects the
      // result.
      if (thick && (best == leaves.end() || leaf->count > best->count)) best = leaf;
    }
    if (best == leaves.end()) break;
    // Eight children add at most seven boxes, which can't overshoot while there are `wanted` - 8
    // leaves or fewer. Beyond that, halving adds at most one at a time.
    const std::vector<Box> children = Split(*best, std::ssize(leaves) > wanted - 8, counts);
    leaves.insert(leaves.erase(best), children.begin(), children.end());
  }
  // Sets the order of the centroids, which settles ties in Assign and the order of reseeding in
  // Move.
  std::ranges::stable_sort(leaves, std::greater(), &Box::count);
  return leaves;
}

float Distance(Centroid a, Centroid b, Centroid weights = {1, 1, 1}) {
  float sum = 0;
  for (int c = 0; c < 3; ++c) sum += weights[c] * ((a[c] - b[c]) * (a[c] - b[c]));
  return sum;
}

struct Cluster {
  std::vector<std::pair<float, Centroid>> members;  // Count and colour.
  Centroid sums{};
  float count = 0, squares = 0, distances = 0;

  // The variance of the distances to the centroid, weighted by count. Counts of 5 and 9 at
  // distances 50 and 30 give (20600 - 520 * 520 / 14) / 13, about 99. A single colour gives 0, as
  // it has nothing to share.
  float Spread() const {
    return members.size() > 1 ? (squares - distances * distances / count) / (count - 1) : 0;
  }
};

std::vector<Cluster> Assign(const Counts& counts, const std::vector<Centroid>& centroids,
                            Centroid weights) {
  std::vector<Cluster> clusters(centroids.size());
  for (const auto& [rgb, count] : counts) {
    const Centroid color = {1.0f * rgb[0], 1.0f * rgb[1], 1.0f * rgb[2]};
    std::pair<float, size_t> best = {1e8f, 0};
    for (size_t i = 0; i < centroids.size(); ++i) {
      // Pairs compare the distance first and then the index, so the lower index wins a tie. The
      // starting 1e8 exceeds the largest weighted distance, 11 * 255 * 255.
      best = std::min(best, {Distance(color, centroids[i], weights), i});
    }
    Cluster& cluster = clusters[best.second];
    cluster.members.emplace_back(count, color);
    cluster.count += count;
    cluster.squares += count * best.first;
    cluster.distances += count * std::sqrt(best.first);
    for (int c = 0; c < 3; ++c) cluster.sums[c] += count * color[c];
  }
  return clusters;
}

// Answers whether another pass is due.
bool Move(std::vector<Cluster> clusters, std::vector<Centroid>& centroids) {
  float movement = 0;
  std::optional<size_t> donor;
  // Starts at 2 because black and white never move.
  for (size_t i = 2; i < centroids.size(); ++i) {
    // A donor that comes later in the loop has already been given its new place and must not be
    // overwritten with its old mean.
    if (clusters[i].count > 0 && donor != i) {
      Centroid mean = clusters[i].sums;
      for (float& channel : mean) channel /= clusters[i].count;
      movement += std::sqrt(Distance(mean, std::exchange(centroids[i], mean)));
    } else if (!donor) {
      const size_t k = std::ranges::max_element(clusters, {}, &Cluster::Spread) - clusters.begin();
      auto& members = clusters[k].members;
      std::ranges::stable_sort(members, [](auto& a, auto& b) { return a.first > b.first; });
      // at() throws if the chosen cluster has fewer than two colours.
      const Centroid first = members.at(0).second, second = members.at(1).second;
      if (k >= 2) centroids[k] = first;
      // A donor moved to `first` leaves `second` as the farther one. Black or white stays put as a
      // donor, so either colour may be farther.
      centroids[i] =
          Distance(second, centroids[k]) > Distance(first, centroids[k]) ? second : first;
      donor = k;
    }
  }
  // Only one empty centroid is filled per pass, so a donor calls for another pass. Otherwise the
  // centroids must have moved by more than 1/16 on average.
  return donor || movement / (centroids.size() - 2) > 0.0625f;
}

}  // namespace

Counts CountColors(const std::vector<Rgb>& pixels) {
  // Both are present from the start, even with no pixels, so they use two of the 4095 places.
  const Counts empty = {{Impl::kWhite, 0}, {Impl::kBlack, 0}};
  Counts counts = empty;
  int shift = 0;
  for (Rgb pixel : pixels) {
    while (!counts.contains(Masked(pixel, shift)) && counts.size() == 4095) {
      ++shift;
      Counts merged = empty;
      for (const auto& [color, count] : counts) {
        // Once white has occurred, merging sends the colours that share its kept bits to exact
        // white: at a shift of 2, those with all channels from 252 to 255.
        const bool joinsWhite =
            counts[Impl::kWhite] > 0 && Masked(color, shift) == Masked(Impl::kWhite, shift);
        if (count > 0) merged[joinsWhite ? Impl::kWhite : Masked(color, shift)] += count;
      }
      counts = merged;
    }
    ++counts[Masked(pixel, shift)];
  }
  Counts middles;
  for (const auto& [color, count] : counts) {
    // Moves each colour to the middle of its range, 176 to 180 at a shift of 3. Exact white has
    // these bits set already and stays.
    if (count > 0) middles[Masked(color, 0, (1 << shift) / 2)] += count;
  }
  return middles;
}

// `counts` must not be empty, as the first box's mean divides by its count, and `count` must be at
// least 3, as Move divides by the number of movable centroids.
std::vector<Rgb> Quantize(const Counts& counts, size_t count, bool weighted) {
  std::vector<Centroid> centroids = {{0, 0, 0}, {255, 255, 255}};
  for (const Box& box : SplitBoxes(counts, count - 2)) {
    Centroid& mean = centroids.emplace_back();
    for (int c = 0; c < 3; ++c) mean[c] = box.sums[c] / box.count;
  }
  const Centroid weights = weighted ? Centroid{3, 6, 2} : Centroid{1, 1, 1};
  while (Move(Assign(counts, centroids, weights), centroids)) continue;

  std::vector<Rgb> colors;
  for (const Centroid& centroid : centroids) {
    Rgb& color = colors.emplace_back();
    for (int c = 0; c < 3; ++c) color[c] = static_cast<uint8_t>(centroid[c] + 0.5f);
  }
  return colors;
}

Lookup::Lookup(const Impl::PaletteRecord& palette) : palette_(palette) {
  for (uint32_t i = 0; i < palette.entryCount; ++i) {
    if (palette.transparentIndex != i) all_.push_back(i);
  }
  for (int i = 0; i < 512; ++i) top_.push_back(Fill({i / 64 * 32, i / 8 % 8 * 32, i % 8 * 32}, 32));
  // Tightens the limit on candidates step by step over the whole tree, until the budget of cells
  // in Refine runs out. Cells split by then stay split.
  for (size_t threshold : {8, 7, 6}) {
    if (!std::ranges::all_of(top_, [&](Cell& cell) { return Refine(cell, threshold); })) break;
  }
}

// The index follows the squared distance, so that comparing ranks settles ties in favour of the
// lower index.
std::pair<int, int> Lookup::Rank(int index, std::array<int, 3> point) const {
  const Rgb& color = palette_.colors[index];
  const int r = color[0] - point[0], g = color[1] - point[1], b = color[2] - point[2];
  return {r * r + g * g + b * b, index};
}

int Lookup::NearestOf(const std::vector<int>& indices, std::array<int, 3> point) const {
  std::pair best = {INT32_MAX, 0};
  for (int index : indices) best = std::min(best, Rank(index, point));
  return best.second;
}

Lookup::Cell Lookup::Fill(std::array<int, 3> low, int side) const {
  std::vector<int> found;
  const int s = side - 1;
  for (int k = 0; k < 8; ++k) {
    const int i = NearestOf(all_, {low[0] + k / 4 * s, low[1] + k / 2 % 2 * s, low[2] + k % 2 * s});
    if (std::ranges::count(found, i) == 0) found.push_back(i);
  }
  // In a cell of side 2 the eight corners are all its points, so nothing can be missing.
  while (s > 1 && found.size() <= 8) {
    std::pair best = {INT32_MAX, -1};
    for (int i : all_) {
      std::array<int, 3> point;
      for (int c = 0; c < 3; ++c)
        point[c] = std::clamp<int>(palette_.colors[i][c], low[c], low[c] + s);
      const auto rank = Rank(i, point);
      // An entry joins if it beats all those found at its own closest point of the cell. One
      // already found can't beat itself, so none is added twice.
      if (std::ranges::all_of(found, [&](int other) { return Rank(other, point) > rank; })) {
        best = std::min(best, rank);
      }
    }
    if (best.second < 0) break;
    found.push_back(best.second);
  }
  // Past eight candidates the search has stopped early, so the list may be incomplete and the
  // whole palette is taken instead.
  return {low, side, found.size() > 8 ? all_ : found};
}

bool Lookup::Refine(Cell& cell, size_t threshold) {
  if (cell.candidates.size() <= threshold && cell.children.empty()) return true;
  if (cell.children.empty()) {
    // The budget is spent even when the split is refused, so all later splits fail as well.
    if ((used_ += 8) > 16384) return false;
    const int h = cell.side / 2;
    for (int k = 0; k < 8; ++k) {
      cell.children.push_back(
          Fill({cell.low[0] + k / 4 * h, cell.low[1] + k / 2 % 2 * h, cell.low[2] + k % 2 * h}, h));
    }
  }
  return std::ranges::all_of(cell.children, [&](Cell& child) { return Refine(child, threshold); });
}

int Lookup::Nearest(Rgb color) const {
  const Cell* cell = &top_[color[0] / 32 * 64 + color[1] / 32 * 8 + color[2] / 32];
  while (!cell->children.empty()) {
    int child = 0;
    // Red gives the highest bit and blue the lowest, the order in which Refine adds the children.
    for (int c = 0; c < 3; ++c) child = 2 * child + (color[c] >= cell->low[c] + cell->side / 2);
    cell = &cell->children[child];
  }
  return NearestOf(cell->candidates, {color[0], color[1], color[2]});
}

int Lookup::Dither(Rgb color, int x, int y) const {
  const uint32_t n = palette_.entryCount;
  const int window = n >= 216 ? 25 : n >= 125 ? 32 : n >= 64 ? 42 : n >= 27 ? 64 : 127;
  std::array<int, 3> errors{};
  std::array<int, 16> keys;
  for (int& key : keys) {
    Rgb target;
    for (int c = 0; c < 3; ++c) {
      // Half the accumulated error is added, rounded down, so -127 becomes -64. The window keeps
      // the target near the colour itself.
      target[c] = std::clamp(color[c] + (errors[c] >> 1), std::max(color[c] - window, 0),
                             std::min(color[c] + window, 255));
    }
    const int index = Nearest(target);
    const Rgb entry = palette_.colors[index];
    for (int c = 0; c < 3; ++c) errors[c] += color[c] - entry[c];
    // The weights add up to 1 << 14, so brightness runs from 0 to 255. It stands above the index,
    // and sorting goes by brightness first.
    key = (4915 * entry[0] + 9667 * entry[1] + 1802 * entry[2] + 8192) >> 14 << 8 | index;
  }
  std::ranges::sort(keys);

  // Bayer's matrix interleaves the bits of x ^ y and y, in reverse.
  int threshold = 0;
  for (int bit = 0; bit < 3; ++bit)
    threshold = threshold * 4 + ((x ^ y) >> bit & 1) * 2 + (y >> bit & 1);
  // The threshold runs from 0 to 63 and a quarter of it picks one of 16 keys: x = 1, y = 0 gives
  // 32 and so key 8. The low byte is the palette index.
  return keys[threshold / 4] & 0xFF;
}

}  // namespace QUOR::Test::Plain
