#include "formats/png/row_filter.h"

#include <algorithm>

namespace QUOR::Impl {
namespace {

using enum RowFilter;

// Each filter sits at the index of its own number, which AllowedFilters relies on. The spans it
// returns point in here.
constexpr RowFilter kFilters[] = {kNone, kSub, kUp, kAverage, kPaeth};

// In 16 bits and without branches, so that the loops around it become vector code.
uint8_t PaethPredictor(int16_t left, int16_t above, int16_t corner) {
  const auto magnitude = [](int16_t value) { return std::max<int16_t>(value, -value); };
  // The distances are from left + above - corner, with terms cancelled. For left 10, above 20 and
  // corner 15 they are 5, 5 and 0, so the corner wins. Ties go to left, then above, an order that
  // decoders share.
  const int16_t toLeft = magnitude(above - corner);
  const int16_t toAbove = magnitude(left - corner);
  const int16_t toCorner = magnitude(left + above - 2 * corner);
  const int16_t other = toAbove <= toCorner ? above : corner;
  return toLeft <= std::min(toAbove, toCorner) ? left : other;
}

template <class Predictor>
void Subtract(RowPair rows, uint8_t* __restrict residuals, Predictor predict) {
  const size_t step = rows.bytesPerPixel;
  // The first pixel has no left neighbour, so left and corner count as 0. Differences wrap modulo
  // 256.
  for (size_t i = 0; i < step; ++i) residuals[i] = rows.row[i] - predict(0, rows.above[i], 0);
  for (size_t i = step; i < rows.size; ++i) {
    residuals[i] = rows.row[i] - predict(rows.row[i - step], rows.above[i], rows.above[i - step]);
  }
}

void Apply(RowFilter filter, const RowPair& rows, uint8_t* residuals) {
  switch (filter) {
    case kNone:
      return Subtract(rows, residuals, [](int, int, int) { return 0; });
    case kSub:
      return Subtract(rows, residuals, [](int left, int, int) { return left; });
    case kUp:
      return Subtract(rows, residuals, [](int, int above, int) { return above; });
    case kAverage:
      return Subtract(rows, residuals, [](int left, int above, int) { return (left + above) / 2; });
    case kPaeth:
      return Subtract(rows, residuals, [](int left, int above, int corner) {
        return PaethPredictor(left, above, corner);
      });
  }
}

// libpng allows rows of 8 million bytes, whose magnitudes of at most 128 sum to less than 2^30.
uint32_t SumOfMagnitudes(ByteView residuals) {
  uint32_t sum = 0;
  // Reads a residual as a signed byte: 254 stands for -2 and counts as 2.
  for (const uint8_t value : residuals) sum += std::min<uint8_t>(value, -value);
  return sum;
}

}  // namespace

std::span<const RowFilter> AllowedFilters(QUORPngFilterType type) {
  const std::span<const RowFilter> all = kFilters;
  if (type >= eQUORPngFilterAll) return all;
  if (type == eQUORPngFilterFast) return all.first(3);
  // Single filters are found by their distance from eQUORPngFilterNone; lower values are taken as
  // no filter.
  return all.subspan(std::max(type, eQUORPngFilterNone) - eQUORPngFilterNone, 1);
}

void FilterRow(const RowPair& rows, std::span<const RowFilter> filters, uint8_t* filtered) {
  uint8_t* residuals = filtered + 1;
  RowFilter best = filters.front();
  uint32_t leastSum = UINT32_MAX;
  for (const RowFilter filter : filters) {
    Apply(filter, rows, residuals);
    const uint32_t sum = SumOfMagnitudes({residuals, rows.size});
    // Strictly less, so that the earlier filter wins a tie.
    if (sum < leastSum) {
      best = filter;
      leastSum = sum;
    }
  }
  // The buffer holds the residuals of the last filter tried, so another winner has to be computed
  // again.
  if (best != filters.back()) Apply(best, rows, residuals);
  filtered[0] = static_cast<uint8_t>(best);
}

}  // namespace QUOR::Impl
