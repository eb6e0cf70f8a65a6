#include "formats/icns/icns_types.h"

#include <algorithm>
#include <array>

namespace QUOR::Impl {
namespace {

constexpr IcnsSizeClass kMini = {{16, 12}, "icm#", ""};
constexpr IcnsSizeClass kSmall = {{16, 16}, "ics#", "s8mk"};
constexpr IcnsSizeClass kLarge = {{32, 32}, "ICN#", "l8mk"};
constexpr IcnsSizeClass kHuge = {{48, 48}, "ich#", "h8mk"};
constexpr IcnsSizeClass kThumbnail = {{128, 128}, "", "t8mk"};

// clang-format off
constexpr IcnsImageType kImageTypes[] = {
    {"icm#", kMini, eQUORIcnsKind1Bit},
    {"icm4", kMini, eQUORIcnsKind4Bit},
    {"icm8", kMini, eQUORIcnsKind8Bit},
    {"ics#", kSmall, eQUORIcnsKind1Bit},
    {"ics4", kSmall, eQUORIcnsKind4Bit},
    {"ics8", kSmall, eQUORIcnsKind8Bit},
    {"is32", kSmall, eQUORIcnsKind24Bit},
    {"ICON", kLarge, eQUORIcnsKind1Bit},
    {"ICN#", kLarge, eQUORIcnsKind1Bit},
    {"icl4", kLarge, eQUORIcnsKind4Bit},
    {"icl8", kLarge, eQUORIcnsKind8Bit},
    {"il32", kLarge, eQUORIcnsKind24Bit},
    {"ich#", kHuge, eQUORIcnsKind1Bit},
    {"ich4", kHuge, eQUORIcnsKind4Bit},
    {"ich8", kHuge, eQUORIcnsKind8Bit},
    {"ih32", kHuge, eQUORIcnsKind24Bit},
    {"it32", kThumbnail, eQUORIcnsKind24Bit, 4},
};

constexpr uint8_t kPalette1Bit[] = {0xFF, 0xFF, 0xFF,  0x00, 0x00, 0x00};

constexpr uint8_t kPalette4Bit[] = {
    0xFF, 0xFF, 0xFF,  0xFC, 0xF3, 0x05,  0xFF, 0x64, 0x02,  0xDD, 0x08, 0x06,
    0xF2, 0x08, 0x84,  0x46, 0x00, 0xA5,  0x00, 0x00, 0xD4,  0x02, 0xAB, 0xEA,
    0x1F, 0xB7, 0x14,  0x00, 0x64, 0x11,  0x56, 0x2C, 0x05,  0x90, 0x71, 0x3A,
    0xC0, 0xC0, 0xC0,  0x80, 0x80, 0x80,  0x40, 0x40, 0x40,  0x00, 0x00, 0x00,
};
// clang-format on

// A cube of six levels a side from white downwards; ramps of red, green, blue and grey through the
// levels that the cube skips; and last the cube's missing corner, black.
constexpr auto kPalette8Bit = [] {
  constexpr int kCubeEntries = 6 * 6 * 6 - 1;
  constexpr uint8_t kRamp[] = {0xEE, 0xDD, 0xBB, 0xAA, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11};
  constexpr int kGrey = 3;

  std::array<uint8_t, 3 * 256> palette{};
  size_t next = 0;
  for (int index = 0; index < kCubeEntries; ++index) {
    for (const int step : {index / 36, index / 6 % 6, index % 6}) {
      palette[next++] = static_cast<uint8_t>(255 - 51 * step);
    }
  }
  for (int ramp = 0; ramp <= kGrey; ++ramp) {
    for (const uint8_t level : kRamp) {
      for (int c = 0; c < 3; ++c) palette[next++] = ramp == c || ramp == kGrey ? level : 0;
    }
  }
  return palette;
}();

}  // namespace

uint32_t IcnsImageType::BitDepth() const {
  return kind == eQUORIcnsKind1Bit ? 1 : kind == eQUORIcnsKind4Bit ? 4 : 8;
}

ByteView IcnsImageType::Palette() const {
  Require(HasPalette(), eQUORErrorNoPalette);
  if (kind == eQUORIcnsKind1Bit) return kPalette1Bit;
  if (kind == eQUORIcnsKind4Bit) return kPalette4Bit;
  return kPalette8Bit;
}

const IcnsImageType& FindIcnsImageType(std::string_view type) {
  static constexpr IcnsImageType kUndecoded;
  const auto* const found = std::ranges::find(kImageTypes, type, &IcnsImageType::name);
  return found == std::end(kImageTypes) ? kUndecoded : *found;
}

bool IsIcnsAlphaMask(std::string_view type) {
  return HoldsIcnsMask(type) && FindIcnsImageType(type).name.empty();
}

bool HoldsIcnsMask(std::string_view type) {
  return std::ranges::find(kImageTypes, type, &IcnsImageType::MaskType) != std::end(kImageTypes);
}

}  // namespace QUOR::Impl
