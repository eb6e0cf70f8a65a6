#pragma once

#include <map>
#include <optional>
#include <utility>

#include "base/allocator.h"
#include "core/target_size.h"
#include "quor/decode_options.h"

namespace QUOR::Impl {

// The host's wishes as it gave them. Nothing is validated, so an enumeration here may hold any
// number; each format judges what it reads.
class DecodeOptions : public QUORBase {
 public:
  static constexpr uint32_t kDefaultMaxSide = 300000;
  static constexpr uint32_t kOpaque = 0xFFFFFFFF;

  bool WantsRGB() const {
    return colorSpace == eQUORColorSpaceOptionRGB || colorSpace == eQUORColorSpaceOptionBGR;
  }
  // Of samples or indices narrower than a byte.
  bool WantsWholeBytes() const {
    return bitDepth == eQUORBitDepthOptionEightBits || bitDepth == eQUORBitDepthOptionUnpacked;
  }
  bool WantsPaletteColors() const { return palette != eQUORPaletteOptionIndices; }
  bool AddsAlpha() const { return transparency == eQUORTransparencyOptionAddAlpha; }
  bool DropsAlpha() const { return transparency == eQUORTransparencyOptionDropAlpha; }
  bool ReversesColors() const { return componentOrder == eQUORComponentOrderReversed; }
  // The icon formats deliver stored rows and masks unless any of these is set, and then colours.
  bool AsksForConversion() const {
    return bitDepth != eQUORBitDepthOptionNative || colorSpace != eQUORColorSpaceOptionNative ||
           WantsPaletteColors() || transparency != eQUORTransparencyOptionNative;
  }

  // For the formats that deliver one pixel part only.
  void RequireInterleaved() const {
    Require(packingType == eQUORPackingInterleaved, eQUORErrorUnsupportedDecodeOptions);
  }

  void SetIntValue(QUORFormatType format, int32_t key, uint32_t value) {
    intValues_[{format.code, key}] = value;
  }
  std::optional<uint32_t> GetIntValue(QUORFormatType format, uint32_t key) const {
    const auto entry = intValues_.find({format.code, key});
    return entry == intValues_.end() ? std::nullopt : std::optional(entry->second);
  }

  QUORBitDepthOption bitDepth = eQUORBitDepthOptionNative;
  QUORPaletteOption palette = eQUORPaletteOptionIndices;
  QUORColorSpaceOption colorSpace = eQUORColorSpaceOptionNative;
  QUORTransparencyOption transparency = eQUORTransparencyOptionNative;
  uint32_t transparencyValue = kOpaque;
  QUORPackingType packingType = eQUORPackingInterleaved;
  QUOROrientation orientation = eQUOROrientationNone;
  QUORComponentOrder componentOrder = eQUORComponentOrderNative;
  bool alphaFirst = false;
  TargetSize resampling;
  QUORDimension maxDimensions{kDefaultMaxSide, kDefaultMaxSide};
  bool noDecodeErrors = false;
  const void* privateChunkNames = nullptr;  // The host's.
  uint8_t directDecode = 0;

 private:
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> intValues_;  // By format and key.
};

}  // namespace QUOR::Impl
