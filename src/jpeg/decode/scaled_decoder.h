#pragma once

#include "jpeg/decode/bicubic.h"
#include "jpeg/decode/decoder.h"

namespace GXJPEG::Impl::inline Decoding {

// Decodes the frame at full size into a window of planar rows, and resamples those.
class JPEGScaledDecoder final : public JPEGDecoder {
 public:
  using JPEGDecoder::JPEGDecoder;

  // Rows always come in the frame's default format: the one that is set shows only in the answer
  // of CanDecodeDirect.
  void SetOutputColorFormat(GXJPEGColorFormat format) override;
  bool CanDecodeDirect() const override;
  void Decode(GXJPEGColorFormat format, const GXJPEGPlaneDescriptor& planes,
              Scale transform) override;
  GXJPEGBandRectangle GetImageSize() override;
  void DecodeRowsToPlanes(const GXJPEGPlaneDescriptor& planes, uint32_t rowCount) override;

 private:
  static constexpr uint32_t kBandRows = 8;

  // Columns are resampled as source rows arrive, into a sum for each output row that they reach,
  // so that no more of the frame is held than one fetch, however tall the kernel.
  struct ResamplePlan {
    BicubicWeights horizontal;
    BicubicWeights vertical;
    uint32_t sourceBandRows;
    uint32_t laneCount;
    // Each source row holds one row of every component.
    size_t stride;
    // Source rows endRow - sourceBandRows to endRow, as far as the frame has them.
    Array<uint8_t> fetched;
    uint32_t endRow = 0;
    // Output row j sums into slot j % sumSlots, from its first fetch until it is delivered.
    uint32_t sumSlots;
    Array<int32_t> sums;
    uint32_t startedRows = 0;
    Array<uint8_t> laneRows;
  };

  ResamplePlan BuildResamplePlan();
  // The first output row, from `row` on, that no source row before `sourceEnd` reaches.
  static uint32_t FirstRowBeyond(const BicubicWeights& vertical, uint32_t sourceEnd, uint32_t row);
  void FetchAndSum(uint32_t top, uint32_t last);
  void ResampleBand(const GXJPEGPlaneDescriptor& planes, uint32_t planesTop, uint32_t rowCount);

  bool isSetToRgb_ = false;
  std::optional<ResamplePlan> plan_;
  uint32_t deliveredRows_ = 0;
};

}  // namespace GXJPEG::Impl::inline Decoding
