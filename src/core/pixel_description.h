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
  // Each component answers with the channel that lies at its place in `order`.
  void SetChannelsOf(const ComponentOrder& order);

  uint32_t componentCount = 0;
  std::array<ComponentInfo, kMaxComponents> components{};
  // Where above the count, the component queries refuse only indices at or above this: one format
  // describes more components than it has.
  uint32_t describedComponents = 0;
  ComponentOrder channels = kNaturalOrder;  // The colour channel of each component.
  // The formats that deliver only RGB or RGBA answer any index with itself, unchecked.
  bool channelIsIndex = false;
  uint32_t commonBitDepth = 8;
  uint8_t sourceBitDepth = 8;
  QUORColorSpace colorSpace = eQUORColorSpaceRGB;
  QUORTransparencyType transparency = eQUORTransparencyNone;
  PackingInfo packing = kOneInterleavedPart;

  bool hasPalette = false;
  // What a palette query hands out; none refuses it with eQUORErrorNoPalette.
  std::optional<PaletteInfo> palette = PaletteInfo();
  // A palette channel query checks its index against these, or answers any index alike if there
  // are none.
  uint32_t paletteChannels = 0;
  uint32_t unlistedPaletteChannel = 0;
  QUORTransparencyType paletteTransparency = eQUORTransparencyNone;
  // None refuses the query with eQUORErrorFailed.
  std::optional<uint32_t> fullyTransparentIndex = eQUORNoIndex;
};

}  // namespace QUOR::Impl
