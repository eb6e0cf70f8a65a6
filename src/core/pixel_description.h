#pragma once

#include <optional>

#include "imaging/pixel_layout.h"

namespace QUOR::Impl {

struct PackingInfo {
  QUORPackingType packing;
  uint32_t partCount;
};

constexpr PackingInfo kOneInterleavedPart = {eQUORPackingInterleaved, 1};

// The components of a palette entry in most formats: red, green and blue.
constexpr uint32_t kRgbEntryComponents = 3;

// Describes a palette of 8-bit red, green, blue and perhaps alpha.
PaletteInfo DescribePalette(const void* entries, uint32_t entryCount,
                            uint32_t componentsPerEntry = kRgbEntryComponents);

// The answers that some formats give otherwise than most. Each is a rule of its own, which the
// format that bends it sets where it does; the first of each is the plain answer.

// Which indices the component query answers.
enum class ComponentQueryRule {
  kCountedComponents,
  // One more than the count: filler that the pixels do not have, described past the last component
  // (AVIF without alpha).
  kMissingFillerAfterCount,
};

// How the colour query answers an index.
enum class ColorQueryRule {
  kChannelOfComponent,  // The colour channel of that component, which must exist.
  kIndexItself,         // Any index, unchecked: the formats that deliver only RGB or RGBA.
};

// How the palette channel query answers an index.
enum class PaletteChannelRule {
  kAnyIndexAnswersZero,
  kAnyIndexAnswersNoIndex,  // JPEG, which has no palette.
  kIndexOfEntryComponent,   // The index itself, which must be below the entry's components.
};

// How the fully transparent palette index query answers.
enum class TransparentIndexRule {
  kAnswerIndex,  // The index, or eQUORNoIndex where there is none.
  kRefuse,       // With eQUORErrorFailed.
};

// All that a decoder tells the host of its pixels besides their size and their parts' layout: the
// answer to each description query. A format fills it once it knows its options, and again where
// the next image or page changes it; the base answers from it and from nothing else.
struct PixelDescription {
  // Colours of `bitDepth` bits, then perhaps one more component of `fourth` type, in one part.
  static PixelDescription Colors(uint32_t colorCount, uint32_t bitDepth,
                                 std::optional<QUORComponentType> fourth = std::nullopt);

  // Sets component `index` and counts it.
  void SetComponent(uint32_t index, ComponentInfo info) {
    Require(index < kMaxComponents, eQUORErrorInvalidValue);
    components[index] = info;
    componentCount = std::max(componentCount, index + 1);
  }
  // From the place among a pixel's samples of each colour channel, as a layout's order gives it,
  // sets the channel of each component, which is the component at that place.
  void SetChannelsFromPlaces(const ComponentOrder& placeOfChannel);

  uint32_t componentCount = 0;
  std::array<ComponentInfo, kMaxComponents> components{};
  ComponentQueryRule componentQuery = ComponentQueryRule::kCountedComponents;
  ComponentOrder channelOfComponent = kNaturalOrder;
  ColorQueryRule colorQuery = ColorQueryRule::kChannelOfComponent;
  uint32_t commonBitDepth = 8;
  uint8_t sourceBitDepth = 8;
  QUORColorSpace colorSpace = eQUORColorSpaceRGB;
  QUORTransparencyType transparency = eQUORTransparencyNone;
  PackingInfo packing = kOneInterleavedPart;

  bool hasPalette = false;
  // What a palette query hands out; none refuses it with eQUORErrorNoPalette.
  std::optional<PaletteInfo> palette = PaletteInfo();
  PaletteChannelRule paletteChannelQuery = PaletteChannelRule::kAnyIndexAnswersZero;
  uint32_t paletteEntryComponents = kRgbEntryComponents;  // For kIndexOfEntryComponent.
  QUORTransparencyType paletteTransparency = eQUORTransparencyNone;
  TransparentIndexRule transparentIndexQuery = TransparentIndexRule::kAnswerIndex;
  uint32_t fullyTransparentIndex = eQUORNoIndex;

  // For the formats whose palette entries hold `entryComponents` components, and the query checks
  // the index against them.
  void ListPaletteChannels(uint32_t entryComponents = kRgbEntryComponents) {
    paletteChannelQuery = PaletteChannelRule::kIndexOfEntryComponent;
    paletteEntryComponents = entryComponents;
  }
};

}  // namespace QUOR::Impl
