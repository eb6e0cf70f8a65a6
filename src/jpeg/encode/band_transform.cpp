/*
 * Fills blocks in MCU order, either by carrying the caller's coefficients over or by converting
 * pixels and running the forward DCT on them. For pixels the converter must load a tile first;
 * TransformTile then draws one row of blocks at a time from it, so the two steps share the
 * converter's state.
 */
#include "jpeg/encode/band_transform.h"

#include "jpeg/exception.h"

namespace GXJPEG::Impl::inline Encoding {
namespace {

Kernels::Transform* SelectForwardDCT(const Settings& settings) {
  const Kernels& kernels = SelectKernels(settings.options);
  return settings.UsesAlternateTransform() ? kernels.forwardDCTQuantizeAlternate
                                           : kernels.forwardDCTQuantize;
}

}  // namespace

BandTransform::BandTransform(const Settings& settings, const Frame& frame)
    : frame_(frame),
      coefficientInput_(settings.coefficientInput),
      forwardDCT_(SelectForwardDCT(settings)),
      converter_(frame, SelectKernels(settings.options)) {}

void BandTransform::TransformBand(const Band& band, uint32_t firstMcu, uint32_t count,
                                  const Quantizers& quantizers, Block* out) {
  if (coefficientInput_) return CopyCoefficients(band, firstMcu, count, out);
  converter_.ConvertBand(band, firstMcu, count);
  TransformTile(count, quantizers, out);
}

// Unlike TransformBand this has no path for coefficients, so the input must be pixels.
void BandTransform::TransformSampledBand(const Band& band, uint32_t firstMcu, uint32_t count,
                                         const Quantizers& quantizers, Block* out) {
  converter_.ConvertSampledBand(band, firstMcu, count);
  TransformTile(count, quantizers, out);
}

void BandTransform::TransformTile(uint32_t count, const Quantizers& quantizers, Block* out) {
  for (uint32_t c = 0; c < frame_.componentCount; ++c) {
    for (uint32_t row = 0; row < frame_.components[c].vertical; ++row) {
      const size_t first = frame_.BlockIndex(c, 0, row);
      // The kernels place blocks in pairs. With six blocks per MCU and a component two blocks wide
      // that starts at block 0, its top row lies at 0, 1, 6, 7: secondOffset is 1 and pairStride
      // is 6.
      const BlockRow blocks = {.first = out + first,
                               .count = size_t{count} * frame_.components[c].horizontal,
                               .secondOffset = frame_.BlockIndex(c, 1, row) - first,
                               .pairStride = frame_.BlockIndex(c, 2, row) - first};
      forwardDCT_(converter_.Samples(c, row), quantizers.ofComponent[c], blocks);
    }
  }
}

void BandTransform::CopyCoefficients(const Band& band, uint32_t firstMcu, uint32_t count,
                                     Block* out) const {
  const size_t slotsPerMcu = frame_.maxHorizontal * frame_.maxVertical;
  for (uint32_t mcu = firstMcu; mcu < firstMcu + count; ++mcu) {
    for (uint32_t b = 0; b < frame_.blocksPerMcu; ++b) {
      const uint32_t c = frame_.componentOfBlock[b];
      // A component's plane has slotsPerMcu slots for each MCU, even if the component fills fewer.
      // With four slots, its first block in MCU 3 is slot 12, which starts at byte 1536.
      const size_t slot = mcu * slotsPerMcu + b - frame_.firstBlock[c];
      // No table has a code for so large a value.
      Require(ImportCoefficients(band.planes.planes[c] + slot * sizeof(Block::values), *out++),
              eGXJPEGErrorBadHuffmanTable);
    }
  }
}

}  // namespace GXJPEG::Impl::inline Encoding
