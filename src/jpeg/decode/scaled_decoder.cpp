#include "jpeg/decode/scaled_decoder.h"

#include <algorithm>
#include <cstring>

#include "jpeg/decode/pipeline.h"

namespace GXJPEG::Impl::inline Decoding {
namespace {

using QUOR::Impl::RoundUp;

// The source rows decoded at a time, at least: enough for the threads to overlap.
constexpr uint32_t kFetchRows = 64;

// With the SIMD option, horizontal ratios below 9 widen the kernel as 2, 4, 6 or 8 would.
double SnapRatio(double ratio) {
  for (const double snapped : {2, 4, 6, 8}) {
    if (ratio < snapped + 1) return snapped;
  }
  return ratio;
}

}  // namespace

void JPEGScaledDecoder::SetOutputColorFormat(GXJPEGColorFormat format) {
  isSetToRgb_ = ResolveFormat(format) == eGXJPEGColorRGB;
}

bool JPEGScaledDecoder::CanDecodeDirect() const {
  return isSetToRgb_ && JPEGDecoder::CanDecodeDirect();
}

void JPEGScaledDecoder::Decode(GXJPEGColorFormat /*format*/, const GXJPEGPlaneDescriptor& planes,
                               Scale transform) {
  CheckUnread(transform);
  DecodeRowsToPlanes(planes, kAllRows);
}

GXJPEGBandRectangle JPEGScaledDecoder::GetImageSize() {
  const GXJPEGImageDescription image = Describe();
  return MakeBand(deliveredRows_, std::min(image.height - deliveredRows_, kBandRows), image.width);
}

void JPEGScaledDecoder::DecodeRowsToPlanes(const GXJPEGPlaneDescriptor& planes, uint32_t rowCount) {
  const uint32_t top = deliveredRows_;
  const uint32_t rowsLeft = Describe().height - top;
  Require(rowsLeft > 0, eGXJPEGErrorUnexpected);
  Require(rowCount >= rowsLeft || (rowCount > 0 && rowCount % kBandRows == 0),
          eGXJPEGErrorInvalidArgument);
  RequirePlanes(planes, GetFrame().componentCount);
  if (!plan_) plan_ = BuildResamplePlan();
  const uint32_t end = top + std::min(rowCount, rowsLeft);
  while (deliveredRows_ < end) ResampleBand(planes, top, std::min(end - deliveredRows_, kBandRows));
}

JPEGScaledDecoder::ResamplePlan JPEGScaledDecoder::BuildResamplePlan() {
  const Frame& frame = GetFrame();
  const GXJPEGImageDescription target = Describe();
  Require(target.width < frame.width || target.height < frame.height, eGXJPEGErrorUnexpected);

  const double across = static_cast<double>(frame.width) / target.width;
  const double down = static_cast<double>(frame.height) / target.height;
  ResamplePlan plan = {.horizontal = {frame.width, target.width,
                                      GetOptions().simdEnabled ? SnapRatio(across) : across},
                       .vertical = {frame.height, target.height, down},
                       .sourceBandRows = RoundUp(kFetchRows, JPEGDecoder::GetImageSize().rows),
                       .laneCount = std::clamp(GetOptions().threadCount, 1U, kBandRows),
                       .stride = size_t{frame.width} * frame.componentCount};

  uint32_t tallestBand = 0;
  for (uint32_t top = 0; top < target.height; top += kBandRows) {
    const uint32_t last = std::min<uint32_t>(top + kBandRows, target.height) - 1;
    tallestBand = std::max(tallestBand, plan.vertical[last].End() - plan.vertical[top].first);
  }
  plan.window =
      Array<uint8_t>(plan.stride * std::min(tallestBand + plan.sourceBandRows, frame.height));
  plan.laneRows = Array<uint8_t>(plan.stride * plan.laneCount);
  return plan;
}

// The windows of neighbouring output rows leave no gap, so `firstRow` is never beyond the window.
void JPEGScaledDecoder::FetchResampleRows(uint32_t firstRow, uint32_t endRow) {
  ResamplePlan& plan = *plan_;
  if (endRow <= plan.endRow) return;
  const Frame& frame = GetFrame();
  const size_t keptBytes = (plan.endRow - firstRow) * plan.stride;
  std::memmove(plan.window.data(), plan.window.data() + (firstRow - plan.firstRow) * plan.stride,
               keptBytes);
  plan.firstRow = firstRow;

  OutputRequest request = {.format = GXJPEGDefaultColorFormat(frame.componentCount),
                           .planes = {.columnStride = 1,
                                      .rowStride = static_cast<int64_t>(plan.stride),
                                      .planeCount = static_cast<uint8_t>(frame.componentCount)}};
  for (uint32_t c = 0; c < frame.componentCount; ++c) {
    request.planes.planes[c] = plan.window.data() + keptBytes + c * frame.width;
  }
  const uint32_t fetchedEnd = std::min(RoundUp(endRow, plan.sourceBandRows), frame.height);
  DecodeFrameRows(request, fetchedEnd - plan.endRow);
  plan.endRow = fetchedEnd;
}

void JPEGScaledDecoder::ResampleBand(const GXJPEGPlaneDescriptor& planes, uint32_t planesTop,
                                     uint32_t rowCount) {
  ResamplePlan& plan = *plan_;
  const Frame& frame = GetFrame();
  const uint32_t top = deliveredRows_;
  FetchResampleRows(plan.vertical[top].first, plan.vertical[top + rowCount - 1].End());
  Pipeline(GetOptions().scheduler, "GXJpeg/ResampleImage", plan.laneCount)
      .ForEach(rowCount, [&](uint32_t index, uint32_t lane) {
        const ResampleWeight& weight = plan.vertical[top + index];
        uint8_t* const row = &plan.laneRows[lane * plan.stride];
        ResampleColumns(&plan.window[(weight.first - plan.firstRow) * plan.stride], plan.stride,
                        weight, row, plan.stride);
        const int64_t offset = int64_t{top + index - planesTop} * planes.rowStride;
        for (uint32_t c = 0; c < frame.componentCount; ++c) {
          ResampleRow(row + c * frame.width, plan.horizontal, planes.planes[c] + offset,
                      planes.columnStride);
        }
      });
  deliveredRows_ += rowCount;
}

}  // namespace GXJPEG::Impl::inline Decoding
