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

  struct ResamplePlan {
    BicubicWeights horizontal;
    BicubicWeights vertical;
    uint32_t sourceBandRows;
    uint32_t laneCount;
    // The window holds source rows firstRow to endRow, each as one row of every component.
    size_t stride;
    Array<uint8_t> window;
    uint32_t firstRow = 0;
    uint32_t endRow = 0;
    Array<uint8_t> laneRows;
  };

  ResamplePlan BuildResamplePlan();
  void FetchResampleRows(uint32_t firstRow, uint32_t endRow);
  void ResampleBand(const GXJPEGPlaneDescriptor& planes, uint32_t planesTop, uint32_t rowCount);

  bool isSetToRgb_ = false;
  std::optional<ResamplePlan> plan_;
  uint32_t deliveredRows_ = 0;
};

}  // namespace GXJPEG::Impl::inline Decoding
