#pragma once

// From the caller's input, pixels or coefficients, to blocks in MCU order.

#include "jpeg/encode/color_converter.h"

namespace GXJPEG::Impl::inline Encoding {

// Holds scratch memory, so each thread needs its own.
class BandTransform {
 public:
  BandTransform(const Settings& settings, const Frame& frame);

  // The most MCUs that one call takes.
  uint32_t McusPerTile() const { return kTileWidth / frame_.McuWidth(); }
  // The room that `out` must have for so many MCUs: the kernels may write into one more.
  size_t BlocksFor(uint32_t mcuCount) const { return size_t{mcuCount + 1} * frame_.blocksPerMcu; }

  void TransformBand(const Band& band, uint32_t firstMcu, uint32_t count,
                     const Quantizers& quantizers, Block* out);
  // The same for MCUs that lie kSampleStep apart.
  void TransformSampledBand(const Band& band, uint32_t firstMcu, uint32_t count,
                            const Quantizers& quantizers, Block* out);

 private:
  void TransformTile(uint32_t count, const Quantizers& quantizers, Block* out);
  void CopyCoefficients(const Band& band, uint32_t firstMcu, uint32_t count, Block* out) const;

  const Frame& frame_;
  bool coefficientInput_;
  Kernels::Transform* forwardDCT_;
  ColorConverter converter_;
};

}  // namespace GXJPEG::Impl::inline Encoding
