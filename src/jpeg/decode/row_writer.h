#pragma once

// The output stage: from the coefficients of an MCU row to the caller's planes.

#include "jpeg/allocator.h"
#include "jpeg/decode/pixel_sink.h"
#include "jpeg/decode/scale.h"

namespace GXJPEG::Impl::inline Decoding {

// What one call is to deliver, and where.
struct OutputRequest {
  bool wantsCoefficients = false;
  bool mayHoldCoefficients = false;  // Whether the planes have room for working in place.
  Scale scale = Scale::Full();
  GXJPEGColorFormat format = eGXJPEGColorAutomatic;
  GXJPEGUpsamplingFilter filter = eGXJPEGUpsampleReplicate;
  GXJPEGPlaneDescriptor planes = {};  // With the row stride that the rows really have.
  uint32_t firstMcuRow = 0;           // The one at which the planes begin.
  uint32_t mcuRowCount = 0;
};

// The memory in which one thread writes its rows. It takes what it needs when first used.
using RowScratch = AlignedArray<Sample>;

class RowWriter {
 public:
  // The request has been checked against the frame.
  RowWriter(const Header& header, const GXJPEGDecodeOptions& options, const OutputRequest& request,
            bool isBanded);

  size_t ScratchBytes() const { return scratchSamples_ * sizeof(Sample); }
  // Several threads may write different rows at once.
  void Write(const Block* blocks, uint32_t mcuRow, RowScratch& scratch) const;

 private:
  // Where a component's samples lie in the scratch memory.
  struct Plane {
    Quantizer quantizer;
    size_t offset;
    size_t stride;
  };

  void CopyCoefficients(const Block* blocks, uint32_t mcuRow) const;
  void TransformTile(const Block* blocks, uint32_t firstMcu, uint32_t mcuCount,
                     Sample* scratch) const;
  void ConvertTile(uint32_t mcuRow, uint32_t firstMcu, uint32_t mcuCount, Sample* scratch) const;

  const Frame& frame_;
  OutputRequest request_;
  uint32_t tileMcus_;
  InverseDct idct_;
  ColorConverter converter_;
  PixelSink sink_;
  std::array<Plane, kMaxComponents> planes_;
  // The scratch memory begins with a full-resolution row of samples for each component, then a row
  // of bytes for each channel, all this far apart.
  size_t rowPitch_;
  size_t scratchSamples_;
};

}  // namespace GXJPEG::Impl::inline Decoding
