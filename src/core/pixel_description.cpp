/*
 * Fills in the pixel and palette descriptions from which a decoder answers the host's queries.
 */
#include "core/pixel_description.h"

namespace QUOR::Impl {

PixelDescription PixelDescription::Colors(uint32_t colorCount, uint32_t bitDepth,
                                          std::optional<QUORComponentType> fourth) {
  PixelDescription description;
  for (uint32_t c = 0; c < colorCount; ++c)
    description.SetComponent(c, {bitDepth, eQUORComponentColor});
  if (fourth) description.SetComponent(colorCount, {bitDepth, *fourth});
  description.commonBitDepth = bitDepth;
  return description;
}

// Inverts the order: with four components, places {1, 2, 3, 0} give channels {3, 0, 1, 2}. The
// components must be set first, since componentCount bounds the loop.
void PixelDescription::SetChannelsFromPlaces(const ComponentOrder& placeOfChannel) {
  for (uint32_t c = 0; c < componentCount; ++c) channelOfComponent[placeOfChannel[c]] = c;
}

PaletteInfo DescribePalette(const void* entries, uint32_t entryCount, uint32_t componentsPerEntry) {
  // Static, because the returned info still refers to the depths after the return.
  static constexpr uint32_t kDepths[] = {8, 8, 8, 8};
  PaletteInfo info;
  info.entryCount = entryCount;
  info.componentsPerEntry = componentsPerEntry;
  info.reserved = 0;
  info.componentDepths = kDepths;
  info.bitsPerComponent = 8;
  info.entries = entries;
  return info;
}

}  // namespace QUOR::Impl
