/*
 * Works out, before any row is read, which components a picture has and which stored channel feeds
 * each one. LmcOutputOptions first reduces the caller's options and the header to a few decisions,
 * and OfComposite and OfLayer then build the component list from them. A component may be left
 * without a channel, as when the document has too few or an alpha is added. LmcDecoder decodes the
 * components in the order given here.
 */
#include "formats/lmc/lmc_picture.h"

#include <algorithm>

namespace QUOR::Impl {
namespace {

uint32_t GetOutputBitDepth(const DecodeOptions& options, uint32_t depth) {
  if (depth == 1) return options.WantsWholeBytes() || options.AddsAlpha() ? 8 : 1;
  return options.bitDepth == eQUORBitDepthOptionEightBits ? 8 : depth;
}

// The alpha of a CMYK document is delivered inverted, like its inks.
uint8_t DeliveredAlpha(uint8_t alpha, LmcColorMode mode) {
  // An opacity of 200 becomes 55 in CMYK.
  return mode == LmcColorMode::kCMYK ? 0xFF - alpha : alpha;
}

uint32_t ColorCount(LmcColorMode mode) {
  if (mode == LmcColorMode::kCMYK) return 4;
  return mode == LmcColorMode::kRGB || mode == LmcColorMode::kLab ? 3 : 1;
}

Vector<LmcComponent> PaletteComponents(const LmcDocument& document, bool hasAlpha) {
  Vector<LmcComponent> components(3 + hasAlpha);
  if (hasAlpha) components[3].type = eQUORComponentAlpha;
  if (document.header.channelCount == 0) return components;

  for (uint32_t c = 0; c < 3; ++c) {
    // Each color reads the same channel of indices through its own table: index 7 gives
    // palette[21], palette[22] and palette[23].
    components[c].channel = 0;
    LmcComponent::Lookup& lookup = components[c].lookup.emplace();
    for (uint32_t i = 0; i < lookup.size(); ++i) lookup[i] = document.palette[3 * i + c];
  }
  if (hasAlpha && document.resources.transparentIndex) {
    components[3].channel = 0;
    LmcComponent::Lookup& lookup = components[3].lookup.emplace();
    lookup.fill(0xFF);
    // With transparent index 9, that entry gets alpha 0 and the others 255.
    lookup[*document.resources.transparentIndex] = 0;
  }
  return components;
}

// Channel k makes component k, as far as the channels go.
Vector<LmcComponent> ChannelComponents(const LmcHeader& header, const LmcOutputOptions& options,
                                       bool hasAlpha) {
  Vector<LmcComponent> components(ColorCount(header.mode));
  if (header.mode == LmcColorMode::kIndexed) {
    // An indexed picture gets no alpha component even if hasAlpha is set. LmcDecoder then reports
    // the transparency as the palette's.
    components[0].type = eQUORComponentIndex;
  } else if (header.mode == LmcColorMode::kBitmap ? options.addAlpha : hasAlpha) {
    // The composite's planes come exactly as they are stored.
    components.push_back({.type = eQUORComponentAlpha,
                          .inverted = header.mode == LmcColorMode::kCMYK && !options.planar});
  }
  // An RGB document with 5 channels and alpha uses channels 0 to 3 and ignores the fifth. With 2
  // channels, the third component gets none.
  for (uint32_t k = 0; k < header.channelCount && k < components.size(); ++k) {
    if (k == 0 || header.depth != 1) components[k].channel = k;  // Single bits make no alpha.
  }
  return components;
}

}  // namespace

// The initializer of fillValue reads addAlpha, so that member must be initialized earlier. Unless
// an alpha is added with the caller's value, fillValue means opaque, which is 0 in CMYK and 255
// elsewhere.
LmcOutputOptions::LmcOutputOptions(const DecodeOptions& options, const LmcHeader& header)
    : bitDepth(GetOutputBitDepth(options, header.depth)),
      expandPalette(header.mode == LmcColorMode::kIndexed &&
                    (options.WantsPaletteColors() || options.AddsAlpha())),
      dropAlpha(options.DropsAlpha()),
      addAlpha(options.AddsAlpha()),
      planar(options.packingType == eQUORPackingPlanar),
      fillValue(addAlpha ? static_cast<uint8_t>(options.transparencyValue)
                         : DeliveredAlpha(0xFF, header.mode)) {
  Require(options.colorSpace != eQUORColorSpaceOptionRGB, eQUORErrorUnsupportedColorSpaceOption);
  if (!planar) options.RequireInterleaved();
}

LmcPicture LmcPicture::OfComposite(const LmcDocument& document, const LmcOutputOptions& options) {
  const LmcHeader& header = document.header;
  const bool hasAlpha = options.HasAlpha(document.hasMergedTransparency ||
                                         document.resources.transparentIndex.has_value());
  // An expanded palette counts as 4 stored components, although one channel feeds them, so that
  // LmcDecoder does not refuse the planes.
  return {.size = header.size,
          .hasAlpha = hasAlpha,
          .fillValue = options.fillValue,
          .storedComponents = options.expandPalette ? 4u : header.channelCount,
          .components = options.expandPalette ? PaletteComponents(document, hasAlpha)
                                              : ChannelComponents(header, options, hasAlpha)};
}

// The components come in the order of the layer's channels, which mostly puts alpha first.
LmcPicture LmcPicture::OfLayer(const LmcHeader& header, const LmcLayerRecord& layer,
                               const LmcOutputOptions& options) {
  const auto& channels = layer.channels;
  const bool hasTransparency = std::ranges::any_of(channels, &LmcLayerChannel::IsTransparency);
  LmcPicture picture = {.size = layer.Size(),
                        .hasAlpha = options.HasAlpha(hasTransparency),
                        .fillValue = DeliveredAlpha(layer.opacity, header.mode),
                        .storedComponents = static_cast<uint32_t>(channels.size())};

  bool pastMask = false;  // The pixels of a layer end at its first mask.
  for (uint32_t k = 0; k < channels.size(); ++k) {
    // For ids -1, 0, 1, 2, -2 with alpha wanted, the components are alpha and three colors, and
    // the mask gets none. An ordinary channel behind a mask still makes a component, but one
    // without a channel.
    pastMask |= channels[k].IsMask();
    if (channels[k].IsMask() || (channels[k].IsTransparency() && !picture.hasAlpha)) continue;
    // Keeps one place free for the alpha that may be added below.
    Require(picture.ComponentCount() < kMaxComponents - 1, eQUORErrorInvalidValue);
    LmcComponent& component = picture.components.emplace_back();
    if (!pastMask) component.channel = k;
    if (channels[k].IsTransparency()) {
      component.type = eQUORComponentAlpha;
      component.opacity = layer.opacity;
      component.inverted = header.mode == LmcColorMode::kCMYK;
    }
  }
  if (options.addAlpha && !hasTransparency) {
    picture.components.push_back({.type = eQUORComponentAlpha});
  }
  return picture;
}

}  // namespace QUOR::Impl
