/*
 * Chooses the quantisation tables, the sampling factors and whether small coefficients are
 * clipped. PrepareQuantization counts the components, then takes one of four routes: unit tables
 * for tuned settings, the caller's own tables, tables scaled by the caller's factors, or a
 * built-in level. The last two derive both tables from the luminance and chrominance anchors.
 * Afterwards sampling may be reduced to fit the MCU limit, and the quantisers in use are checked
 * against the range that DQT can hold.
 */
#include "jpeg/encode/quantization.h"

#include <algorithm>
#include <numeric>

#include "jpeg/exception.h"

namespace GXJPEG::Impl::inline Encoding {
namespace {

constexpr int kMaxQuantizer = 255;  // DQT is written with 8-bit entries.

// Every built-in table is a multiple of these, the tables of level 8.
// clang-format off
constexpr QuantTable kLuminanceAnchor = {
    .quantizers = { 6,  4,  4,  6,  9, 11, 12, 16,
                    4,  5,  5,  6,  8, 10, 12, 12,
                    4,  5,  5,  6, 10, 12, 12, 12,
                    6,  6,  6, 11, 12, 12, 12, 12,
                    9,  8, 10, 12, 12, 12, 12, 12,
                   11, 10, 12, 12, 12, 12, 12, 12,
                   12, 12, 12, 12, 12, 12, 12, 12,
                   16, 12, 12, 12, 12, 12, 12, 12},
    .thresholds = { 6,  4,  4,  6,  9, 11, 12, 16,
                    4,  5,  5,  6,  8, 10, 12, 16,
                    4,  5,  5,  6, 10, 14, 19, 25,
                    6,  6,  6, 11, 14, 20, 25, 37,
                    9,  8, 10, 14, 21, 27, 36, 41,
                   11, 10, 14, 20, 27, 36, 41, 41,
                   12, 12, 19, 25, 36, 41, 41, 41,
                   16, 16, 25, 37, 41, 41, 41, 41}};
// clang-format on

constexpr int Diagonal(int position) { return position / kBlockSide + position % kBlockSide; }

// The eye loses colour sooner than brightness, so this one climbs faster to the same plateau.
constexpr QuantTable kChrominanceAnchor = [] {
  QuantTable table{};
  for (int n = 0; n < kBlockSize; ++n) {
    // The threshold grows with the square of the diagonal: 7 at DC, 16 on diagonal 3, and 41 from
    // diagonal 6, where 7 + 36 = 43 is cut. The quantiser follows it up to 14.
    const int threshold = std::min(7 + Diagonal(n) * Diagonal(n), 41);
    table.thresholds[n] = static_cast<uint16_t>(threshold);
    table.quantizers[n] = static_cast<uint16_t>(std::min(threshold, 14));
  }
  return table;
}();

// Rounds halves up: 5 at 130 percent is (650 + 50) / 100 = 7.
constexpr int Percentage(int value, int percent) { return (value * percent + 50) / 100; }

void UseLuminanceAndChrominanceTables(Quantization& out) {
  // A single component uses just the first table, so the second is not written.
  out.tableCount = std::min<size_t>(out.componentCount, 2);
  // The truth value serves as the table index: 1 for chrominance, 0 for the rest.
  for (uint32_t c = 0; c < out.componentCount; ++c) out.components[c].quantTable = IsChrominance(c);
}

void UseTableForEachComponent(Quantization& out) {
  out.tableCount = out.componentCount;
  for (size_t c = 0; c < out.componentCount; ++c) {
    out.components[c].quantTable = static_cast<uint8_t>(c);
  }
}

void SetSampling(Quantization& out, const uint8_t* horizontal, const uint8_t* vertical) {
  for (size_t c = 0; c < out.componentCount; ++c) {
    out.components[c].horizontal = horizontal[c];
    out.components[c].vertical = vertical[c];
  }
}

// The built-in levels

struct Level {
  int percent;       // Of the anchors.
  int largePercent;  // Each pixel of a large image is seen smaller.
  int ceiling;
  bool subsampled;
};

// Level 7 is coarser than level 6, since it spends its bytes on full-size colour.
constexpr Level kLevels[eGXJPEGQualityFinest + 1] = {
    {450, 450, 93, true},  {360, 360, 93, true}, {290, 290, 93, true}, {230, 250, 85, true},
    {185, 205, 75, true},  {150, 165, 65, true}, {120, 135, 55, true}, {130, 145, 60, false},
    {100, 115, 47, false}, {70, 80, 30, false},  {48, 55, 18, false},  {30, 35, 9, false},
    {16, 19, 3, false}};
constexpr uint16_t kLargeSide = 1300;
constexpr int kMaxLevelLuminance = 81;
constexpr int kMaxLevelChrominance = 52;

QuantTable ScaleAnchor(const QuantTable& anchor, int percent, int ceiling, int maxQuantizer) {
  QuantTable table;
  for (int n = 0; n < kBlockSize; ++n) {
    // At 450 percent with a ceiling of 93, the last luminance threshold goes from 41 to 185 and is
    // cut to 93, while its quantiser goes from 12 to 54.
    const int threshold = std::clamp(Percentage(anchor.thresholds[n], percent), 1, ceiling);
    const int quantizer = std::clamp(Percentage(anchor.quantizers[n], percent), 1, maxQuantizer);
    table.thresholds[n] = static_cast<uint16_t>(threshold);
    // The quantiser never exceeds its threshold, so a low ceiling limits both.
    table.quantizers[n] = static_cast<uint16_t>(std::min(quantizer, threshold));
  }
  return table;
}

void SetLevelQuantTables(Quantization& out, const Settings& settings,
                         const GXJPEGImageDescription& image) {
  const uint32_t number = settings.parameters.qualityLevel;
  // The custom and scaled levels were handled before this call. Any other number past the finest
  // must be refused here, since it indexes kLevels next.
  Require(number <= eGXJPEGQualityFinest, eGXJPEGErrorInvalidArgument);
  const Level& level = kLevels[number];
  // Both sides must reach the limit, so a long narrow image still counts as small.
  const bool large = image.width >= kLargeSide && image.height >= kLargeSide;
  const int percent = large ? level.largePercent : level.percent;
  out.tables[0] = ScaleAnchor(kLuminanceAnchor, percent, level.ceiling, kMaxLevelLuminance);
  out.tables[1] = ScaleAnchor(kChrominanceAnchor, percent, level.ceiling, kMaxLevelChrominance);
  out.clipping = settings.options.useClipping != 0 && number != eGXJPEGQualityFinest;
  UseLuminanceAndChrominanceTables(out);
  // Larger factors mean more samples, so components 1 and 2 get half the resolution along both
  // axes, while components 0 and 3 keep it all. Without subsampling the factors stay as Component
  // initialises them.
  constexpr uint8_t kHalfSizeColor[kMaxComponents] = {2, 1, 1, 2};
  if (level.subsampled) SetSampling(out, kHalfSizeColor, kHalfSizeColor);
}

// Custom and tuned levels

void SetCustomQuantTables(Quantization& out, const GXJPEGQuantizationInfo& custom) {
  for (size_t c = 0; c < out.componentCount; ++c) {
    Require(custom.tableSelector[c] < std::size(custom.tables), eGXJPEGErrorInvalidArgument);
    for (int k = 0; k < kBlockSize; ++k) {
      // The caller's tables are in zigzag order and ours in row-major order, so kZigzag maps one
      // to the other.
      out.tables[c].quantizers[kZigzag[k]] = custom.tables[custom.tableSelector[c]][k];
    }
  }
  UseTableForEachComponent(out);
  SetSampling(out, custom.horizontalSampling, custom.verticalSampling);
}

void SetUnitQuantTables(Quantization& out) {
  for (QuantTable& table : out.tables) table.quantizers.fill(1);
  UseTableForEachComponent(out);
}

// The scaled level

// The base tables, as percentages of the anchors' thresholds: three for full-size colour, three
// for subsampled colour, whose samples matter more, and two for luminance.
constexpr int kBasePercent[] = {250, 280, 280, 200, 220, 250, 250, 260};
constexpr uint32_t kFirstSubsampledBase = 3;
constexpr uint32_t kFirstLuminanceBase = 6;
constexpr int kFirstLuminanceTarget = 120;
constexpr int kFirstChrominanceTarget = 59;

// The distance to the last target halves with each diagonal. DC is never pulled.
int PullTarget(int first, int position) {
  constexpr int kLast = 12;
  // With a first target of 120, diagonals 1 to 4 give 120, 66, 39 and 25, and the far corner
  // settles at 12.
  return position == 0 ? kMaxQuantizer : kLast + ((first - kLast) >> (Diagonal(position) - 1));
}

// Written so that a scale which is negative, huge or no number still gives a 16-bit value.
int RoundScaled(float value) {
  // Adding a half before the cast rounds to nearest. The comparison is false for NaN, which
  // therefore gives 0.
  return value > 0 ? static_cast<int>(std::min(value + 0.5f, 65535.0f)) : 0;
}

int ScaleQuantValue(float scale, int maxQuantizer, int base, int position) {
  // Coarse DC steps show as tiles, so above 1 they grow at half the rate.
  const auto real = static_cast<float>(base);
  // A DC base of 15 at scale 3 gives 15 + 15 = 30, where the other positions would triple to 45.
  const int value = position == 0 && scale > 1 ? base + RoundScaled((scale - 1) * real * 0.5f)
                                               : RoundScaled(real * scale);
  // A step that rounds to zero becomes 1, since a quantiser of zero can't divide.
  return value == 0 ? 1 : std::min(value, maxQuantizer);
}

int PullQuantValue(float pullFactor, int value, int target) {
  if (value <= target) return value;
  // Pulling stops at the target. With a factor of 0.5 and a target of 66, 200 becomes 100, but 100
  // becomes 66 and not 50.
  return std::max(RoundScaled(static_cast<float>(value) * pullFactor), target);
}

QuantTable ScaleBase(const GXJPEGScaleInfo& info, uint32_t base, int firstTarget) {
  const QuantTable& anchor = base >= kFirstLuminanceBase ? kLuminanceAnchor : kChrominanceAnchor;
  QuantTable table;
  for (int n = 0; n < kBlockSize; ++n) {
    // Both arrays start from the anchor's thresholds; its quantisers are not used here. The
    // threshold keeps the value from before the pull.
    const int threshold = ScaleQuantValue(info.scale, info.maxQuantizer,
                                          Percentage(anchor.thresholds[n], kBasePercent[base]), n);
    table.thresholds[n] = static_cast<uint16_t>(threshold);
    table.quantizers[n] = static_cast<uint16_t>(
        PullQuantValue(info.pullFactor, threshold, PullTarget(firstTarget, n)));
  }
  return table;
}

void SetScaledQuantTables(Quantization& out, const GXJPEGScaleInfo& info) {
  const auto largest = [&](const uint8_t* factors) {
    return *std::max_element(factors, factors + out.componentCount);
  };
  // The sum of the largest factors passes 2 as soon as a component has more than one sample along
  // either axis.
  const bool subsampled = largest(info.horizontalSampling) + largest(info.verticalSampling) > 2;
  // Bits 1 to 3 choose between the two luminance bases, and bits 4 and 5 select the chrominance
  // base. A variant of 0x12 takes base 7 for luminance, and base 1 for chrominance, or base 4 when
  // subsampled.
  const uint32_t luminance = kFirstLuminanceBase + ((info.tableVariant & 0b1110) != 0);
  const uint32_t chrominance =
      (info.tableVariant >> 4 & 0b11) + (subsampled ? kFirstSubsampledBase : 0);
  out.tables[0] = ScaleBase(info, luminance, kFirstLuminanceTarget);
  out.tables[1] = ScaleBase(info, chrominance, kFirstChrominanceTarget);
  out.clipping = true;
  UseLuminanceAndChrominanceTables(out);
  SetSampling(out, info.horizontalSampling, info.verticalSampling);
}

size_t CountComponents(const GXJPEGImageDescription& image) {
  switch (image.colorFormat) {
    case eGXJPEGColorGrey:
      return 1;
    case eGXJPEGColorRGB:
      return 3;
    case eGXJPEGColorCMYK:
    case eGXJPEGColorInvertedCMYK:
      return 4;
    // Here the caller's component count is used, so it is checked; the other formats imply theirs.
    case eGXJPEGColorNative:
      Require(image.componentCount >= 1 && image.componentCount <= kMaxComponents,
              eGXJPEGErrorInvalidArgument);
      return image.componentCount;
    default:
      ThrowGXJPEGError(eGXJPEGErrorInvalidArgument);
  }
}

// An MCU of more blocks than the format allows can still be coded when every component has two
// samples along one axis: one sample there describes the same planes.
void ReduceSharedSampling(Quantization& out) {
  const std::span<Component> components(out.components, out.componentCount);
  const auto blocks = [](uint32_t sum, const Component& c) {
    return sum + c.horizontal * c.vertical;
  };
  if (std::accumulate(components.begin(), components.end(), 0u, blocks) <= kMaxBlocksPerMcu) return;
  // Three components of 2 by 2 make 12 blocks, over the limit. Both axes are halved in turn
  // without counting again, which leaves 1 by 1 and 3 blocks.
  for (uint8_t Component::*axis : {&Component::horizontal, &Component::vertical}) {
    const auto isHalved = [&](const Component& c) { return c.*axis == 2; };
    if (std::ranges::all_of(components, isHalved)) {
      for (Component& component : components) component.*axis = 1;
    }
  }
}

}  // namespace

Quantization PrepareQuantization(const Settings& settings, const GXJPEGImageDescription& image) {
  const GXJPEGEncodeParameters& parameters = settings.parameters;
  Quantization out = {.componentCount = CountComponents(image)};
  if (settings.IsTuned()) {
    // Tuned settings are accepted with the single-thread method alone.
    Require(parameters.method == eGXJPEGMethodSingleThread, eGXJPEGErrorUnexpected);
    SetUnitQuantTables(out);
  } else if (parameters.qualityLevel == eGXJPEGQualityCustom) {
    SetCustomQuantTables(out, parameters.custom);
  } else if (parameters.qualityLevel == eGXJPEGQualityScaled) {
    SetScaledQuantTables(out, parameters.scaled);
  } else {
    SetLevelQuantTables(out, settings, image);
  }
  // Coefficient input keeps the sampling factors it came with.
  if (!settings.coefficientInput) ReduceSharedSampling(out);

  // Checks the tables in use whichever route made them. This is where a custom entry of 0 or above
  // 255 is refused, before MarkerWriter would cut it to 8 bits.
  for (const QuantTable& table : out.Tables()) {
    const auto [least, greatest] = std::ranges::minmax(table.quantizers);
    Require(least >= 1 && greatest <= kMaxQuantizer, eGXJPEGErrorInvalidArgument);
  }
  return out;
}

}  // namespace GXJPEG::Impl::inline Encoding
