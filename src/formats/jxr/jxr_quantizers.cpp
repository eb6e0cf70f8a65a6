// The quality scale has three stretches. At its fine end one index serves all six quantisers; the
// next 200 steps run through a table; beyond them the others follow Y along straight lines. The
// arithmetic is in single precision throughout, since it decides bytes of the file.

#include "formats/jxr/jxr_quantizers.h"

#include <algorithm>

namespace QUOR::Impl {
namespace {

// Spread over the ten gaps between eleven rows, this makes 20 steps of quality from one row to the
// next.
constexpr float kTableSteps = 200;

// From the coarsest to the finest, at even distances.
using Table = std::array<JXRQuantizers, 11>;

// Serves both depths when the chroma is subsampled. The columns of each table follow the order of
// JXRQuantizers.
constexpr Table kSubsampledTable = {{{66, 65, 70, 72, 72, 77},
                                     {59, 58, 63, 64, 63, 68},
                                     {52, 51, 57, 56, 56, 61},
                                     {48, 48, 54, 51, 50, 55},
                                     {43, 44, 48, 46, 46, 49},
                                     {37, 37, 42, 38, 38, 43},
                                     {26, 28, 31, 27, 28, 31},
                                     {16, 17, 22, 16, 17, 21},
                                     {10, 11, 13, 10, 10, 13},
                                     {5, 5, 6, 5, 5, 6},
                                     {2, 2, 3, 2, 2, 2}}};

// The last row's Y is 7, the same as the scale's tableStart, so Y runs on without a jump from the
// single index to the table.
constexpr Table kEightBitTable = {{{67, 79, 86, 72, 90, 98},
                                   {59, 74, 80, 64, 83, 89},
                                   {53, 68, 75, 57, 76, 83},
                                   {49, 64, 71, 53, 70, 77},
                                   {45, 60, 67, 48, 67, 74},
                                   {40, 56, 62, 42, 59, 66},
                                   {33, 49, 55, 35, 51, 58},
                                   {27, 44, 49, 28, 45, 50},
                                   {20, 36, 42, 20, 38, 44},
                                   {13, 27, 34, 13, 28, 34},
                                   {7, 17, 21, 8, 17, 21}}};

// Here Y ends at 5, again matching the tableStart of its scale.
constexpr Table kSixteenBitTable = {{{197, 203, 210, 202, 207, 213},
                                     {174, 188, 193, 180, 189, 196},
                                     {152, 167, 173, 156, 169, 174},
                                     {135, 152, 157, 137, 153, 158},
                                     {119, 137, 141, 119, 138, 142},
                                     {102, 120, 125, 100, 120, 124},
                                     {82, 98, 104, 79, 98, 103},
                                     {60, 76, 81, 58, 76, 81},
                                     {39, 52, 58, 36, 52, 58},
                                     {16, 27, 33, 14, 27, 33},
                                     {5, 8, 9, 4, 7, 8}}};

// Gives an index as slope * Y + offset.
struct Line {
  float slope;
  float offset;
};

// All positions are in coarseness, which is 256 less the quality. The table begins at tableStart,
// and beyond it Y is the coarseness less linesOrigin.
struct Scale {
  float tableStart;
  const Table& table;
  float linesOrigin;
  std::array<Line, 5> lines;  // For all but Y.
};

// The table covers qualities 249 down to 50. At 49 the coarseness is 207, and 207 - 140 gives a Y
// of 67, as in the table's first row.
constexpr Scale kEightBitScale = {.tableStart = 7,
                                  .table = kEightBitTable,
                                  .linesOrigin = 140,
                                  .lines = {{{1.0062187f, 14.707363f},
                                             {1.0292881f, 20.076349f},
                                             {1.0979770f, -1.3028102f},
                                             {1.1904349f, 12.200793f},
                                             {1.2277533f, 17.180367f}}}};

// The table covers qualities 251 down to 52. At 51 the lines take over with a Y of 205 - 9 = 196,
// close to the 197 of the first row.
constexpr Scale kSixteenBitScale = {.tableStart = 5,
                                    .table = kSixteenBitTable,
                                    .linesOrigin = 9,
                                    .lines = {{{1.0191758f, 12.318883f},
                                               {1.0244552f, 16.917238f},
                                               {1.0461800f, -4.3389349f},
                                               {1.0343840f, 11.455853f},
                                               {1.0420058f, 15.709750f}}}};

// `fineness` is above 0 and at most 1.
JXRQuantizers Interpolate(const Table& table, float fineness) {
  // At 8 bits without subsampling, quality 100 has a fineness of 0.255 and so the position 2.55. Y
  // is then 53 * 0.45 + 49 * 0.55 + 0.5 = 51.3, cut to 51.
  const float position = static_cast<float>(table.size() - 1) * fineness;
  const auto row = static_cast<size_t>(position);
  const float fraction = position - static_cast<float>(row);
  // A fineness of 1 lands exactly on the last row, which has no successor. Returning here keeps
  // row + 1 within the table.
  if (fraction == 0) return table[row];

  JXRQuantizers quantizers;
  for (size_t i = 0; i < quantizers.size(); ++i) {
    // The 0.5 turns the cut of the cast into rounding to the nearest index.
    quantizers[i] =
        static_cast<uint8_t>(table[row][i] * (1 - fraction) + 0.5f + table[row + 1][i] * fraction);
  }
  return quantizers;
}

JXRQuantizers Extrapolate(const Scale& scale, float y) {
  // Sets Y alone. The transform fills the other five, one for each line.
  JXRQuantizers quantizers = {static_cast<uint8_t>(y)};
  std::ranges::transform(scale.lines, quantizers.begin() + 1, [&](const Line& line) {
    // The limit has to come before the cast, because a float beyond the range of uint8_t has no
    // defined conversion. At 16 bits and quality 1, Y is 246 and U would be 263, so it becomes
    // 255. Y is at least 67 here, so the negative offsets cannot take an index below 0.
    return static_cast<uint8_t>(std::min<float>(line.slope * y + line.offset, UINT8_MAX));
  });
  return quantizers;
}

}  // namespace

JXRQuantizers QuantizersFor(uint8_t quality, uint32_t bitDepth, bool isSubsampled) {
  const Scale& scale = bitDepth == 8 ? kEightBitScale : kSixteenBitScale;
  // The best quality, UINT8_MAX, gives the finest quantiser, 1.
  const auto coarseness = static_cast<float>(UINT8_MAX + 1 - quality);
  // The other five stay 0, which stands for the same as Y. At 8 bits quality 250 gives 6 for all,
  // with or without subsampling.
  if (coarseness < scale.tableStart) return {static_cast<uint8_t>(coarseness)};
  // Including the boundary here keeps the fineness passed to Interpolate above 0. Subsampling
  // makes no difference to the lines.
  if (coarseness >= scale.tableStart + kTableSteps) {
    return Extrapolate(scale, coarseness - scale.linesOrigin);
  }
  // Coarseness is turned round, as the tables run from coarse to fine: at tableStart the fineness
  // is 1 and picks the last row.
  return Interpolate(isSubsampled ? kSubsampledTable : scale.table,
                     1 - (coarseness - scale.tableStart) / kTableSteps);
}

}  // namespace QUOR::Impl
