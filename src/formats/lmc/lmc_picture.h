#pragma once

// How the composite or a layer is delivered: which channel makes which component, and how.

#include "core/decode_options.h"
#include "formats/lmc/lmc_document.h"

namespace QUOR::Impl {

// The decode options as this format understands them.
struct LmcOutputOptions {
  // Throws for those that it refuses.
  LmcOutputOptions(const DecodeOptions& options, const LmcHeader& header);

  bool HasAlpha(bool inFile) const { return addAlpha || (inFile && !dropAlpha); }

  uint32_t bitDepth;
  bool expandPalette;
  bool dropAlpha;
  bool addAlpha;
  bool planar;
  uint8_t fillValue;  // For what the composite has no data for.
};

struct LmcComponent {
  using Lookup = std::array<uint8_t, LmcDocument::kPaletteEntries>;

  QUORComponentType type = eQUORComponentColor;
  std::optional<uint32_t> channel;  // Without one, the component is all fill value.
  std::optional<Lookup> lookup;     // One component of the palette, for a channel of indices.
  uint8_t opacity = 0xFF;           // Scales the samples.
  bool inverted = false;            // After that.
};

struct LmcPicture {
  static LmcPicture OfComposite(const LmcDocument& document, const LmcOutputOptions& options);
  static LmcPicture OfLayer(const LmcHeader& header, const LmcLayerRecord& layer,
                            const LmcOutputOptions& options);

  uint32_t ComponentCount() const { return static_cast<uint32_t>(components.size()); }

  QUORDimension size;
  bool hasAlpha = false;
  uint8_t fillValue = 0;
  uint32_t storedComponents = 0;  // How many components the file could supply.
  Vector<LmcComponent> components;
};

}  // namespace QUOR::Impl
