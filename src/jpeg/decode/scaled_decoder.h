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

  // Columns are resampled in one of two ways, which give the same sums. Where a target row draws
  // on many source rows (a reduction), source rows are added as they arrive into a sum for each
  // output row that they reach, so that no more of the frame is held than one fetch, however tall
  // the kernel. Where it draws on few, so that one fetch reaches many output rows, the source rows
  // that the open output rows need are kept instead, and each output row is summed as it is made.
  struct ResamplePlan {
    BicubicWeights horizontal;
    BicubicWeights vertical;
    uint32_t sourceBandRows;
    uint32_t laneCount;
    // Each source row holds one row of every component.
    size_t stride;
    bool keepsRows;
    // Source rows keptTop to endRow, as far as the frame has them: one fetch, or with keepsRows
    // also the rows before it that the open output rows need.
    Array<uint8_t> rows;
    uint32_t keptTop = 0;
    uint32_t endRow = 0;
    // Output row j sums into slot j % sumSlots, from its first fetch until it is delivered; with
    // keepsRows, each lane sums the row that it makes into the slot of its number.
    uint32_t sumSlots;
    Array<int32_t> sums;
    uint32_t startedRows = 0;
    Array<uint8_t> laneRows;
  };

  ResamplePlan BuildResamplePlan();
  struct FetchSpans {
    uint32_t sumSlots;  // Output rows that sum at once.
    uint32_t bandSpan;  // Source rows that the output rows of a band span.
  };
  static FetchSpans FollowFetches(const ResamplePlan& plan, uint32_t frameHeight);
  // The first output row, from `row` on, that no source row before `sourceEnd` reaches.
  static uint32_t FirstRowBeyond(const BicubicWeights& vertical, uint32_t sourceEnd, uint32_t row);
  void FetchAndSum(uint32_t top, uint32_t last);
  const int32_t* SumsOf(uint32_t row, uint32_t lane);
  void ResampleBand(const GXJPEGPlaneDescriptor& planes, uint32_t planesTop, uint32_t rowCount);

  bool isSetToRgb_ = false;
  std::optional<ResamplePlan> plan_;
  uint32_t deliveredRows_ = 0;
};

}  // namespace GXJPEG::Impl::inline Decoding
