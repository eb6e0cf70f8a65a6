#include "jpeg/decode/scaled_decoder.h"

#include <algorithm>
#include <cmath>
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
  // Near a ratio of one, a shorter fetch keeps fewer output rows summing at once.
  const auto fetchRows = static_cast<uint32_t>(std::min<double>(kFetchRows, std::ceil(16 * down)));
  // A fetch is a whole number of the driver's bands. A driver that decodes its scans into a store
  // of the whole frame first calls the whole frame its band, yet delivers any number of MCU rows
  // from the store: its fetches are MCU rows, or a fetch would hold every row of the frame.
  const uint32_t band = JPEGDecoder::GetImageSize().rows;
  const uint32_t fetchUnit = band < frame.height ? band : frame.McuHeight();
  ResamplePlan plan = {.horizontal = {frame.width, target.width,
                                      GetOptions().simdEnabled ? SnapRatio(across) : across},
                       .vertical = {frame.height, target.height, down},
                       .sourceBandRows = RoundUp(fetchRows, fetchUnit),
                       .laneCount = std::clamp(GetOptions().threadCount, 1U, kBandRows),
                       .stride = size_t{frame.width} * frame.componentCount};

  const auto [sumSlots, bandSpan] = FollowFetches(plan, frame.height);
  // Beside the fetch, which both ways hold, each holds this many rows' worth of the frame, a sum
  // taking the room of several samples. The ways only differ in memory; the same products are
  // added.
  constexpr size_t kSumBytes = sizeof(int32_t);
  plan.keepsRows = size_t{bandSpan} + kSumBytes * plan.laneCount < kSumBytes * sumSlots;
  const uint32_t heldRows = plan.sourceBandRows + (plan.keepsRows ? bandSpan : 0);
  plan.rows = Array<uint8_t>(plan.stride * std::min(heldRows, frame.height));
  plan.sumSlots = plan.keepsRows ? plan.laneCount : sumSlots;
  plan.sums = Array<int32_t>(plan.stride * plan.sumSlots);
  plan.laneRows = Array<uint8_t>(plan.stride * plan.laneCount);
  return plan;
}

// Follows the fetches that the bands will make, to learn how many output rows sum at once, and how
// many source rows the output rows of a band span.
JPEGScaledDecoder::FetchSpans JPEGScaledDecoder::FollowFetches(const ResamplePlan& plan,
                                                               uint32_t frameHeight) {
  const auto targetHeight = static_cast<uint32_t>(plan.vertical.size());
  FetchSpans spans = {.sumSlots = 1, .bandSpan = 0};
  uint32_t endRow = 0;
  uint32_t startedRows = 0;
  for (uint32_t top = 0; top < targetHeight; top += kBandRows) {
    const uint32_t last = std::min(top + kBandRows, targetHeight) - 1;
    spans.bandSpan = std::max(spans.bandSpan, plan.vertical[last].End() - plan.vertical[top].first);
    while (endRow < plan.vertical[last].End()) {
      endRow = std::min(endRow + plan.sourceBandRows, frameHeight);
      startedRows = FirstRowBeyond(plan.vertical, endRow, startedRows);
      spans.sumSlots = std::max(spans.sumSlots, startedRows - top);
    }
  }
  return spans;
}

uint32_t JPEGScaledDecoder::FirstRowBeyond(const BicubicWeights& vertical, uint32_t sourceEnd,
                                           uint32_t row) {
  while (row < vertical.size() && vertical[row].first < sourceEnd) ++row;
  return row;
}

// Fetches source rows until output row `last` has all of them, dropping those that no output row
// from `top` on needs, and sums them into the output rows that they reach unless they are kept.
void JPEGScaledDecoder::FetchAndSum(uint32_t top, uint32_t last) {
  ResamplePlan& plan = *plan_;
  const Frame& frame = GetFrame();
  while (plan.endRow < plan.vertical[last].End()) {
    const uint32_t keepFrom =
        plan.keepsRows ? std::min(plan.vertical[top].first, plan.endRow) : plan.endRow;
    std::memmove(plan.rows.data(), &plan.rows[(keepFrom - plan.keptTop) * plan.stride],
                 (plan.endRow - keepFrom) * plan.stride);
    plan.keptTop = keepFrom;

    const uint32_t fetchedTop = plan.endRow;
    const uint32_t fetchedEnd = std::min(fetchedTop + plan.sourceBandRows, frame.height);
    uint8_t* const fetched = &plan.rows[(fetchedTop - plan.keptTop) * plan.stride];
    OutputRequest request = {.format = GXJPEGDefaultColorFormat(frame.componentCount),
                             .planes = {.columnStride = 1,
                                        .rowStride = static_cast<int64_t>(plan.stride),
                                        .planeCount = static_cast<uint8_t>(frame.componentCount)}};
    for (uint32_t c = 0; c < frame.componentCount; ++c) {
      request.planes.planes[c] = fetched + c * frame.width;
    }
    DecodeFrameRows(request, fetchedEnd - fetchedTop);
    plan.endRow = fetchedEnd;
    if (plan.keepsRows) continue;

    const uint32_t startedRows = FirstRowBeyond(plan.vertical, fetchedEnd, plan.startedRows);
    Pipeline(GetOptions().scheduler, "GXJpeg/ResampleImage", plan.laneCount)
        .ForEach(startedRows - top, [&](uint32_t index, uint32_t /*lane*/) {
          const uint32_t row = top + index;
          int32_t* const sums = &plan.sums[row % plan.sumSlots * plan.stride];
          if (row >= plan.startedRows) std::fill_n(sums, plan.stride, 0);
          const ResampleWeight& weight = plan.vertical[row];
          const uint32_t first = std::max(weight.first, fetchedTop);
          const uint32_t end = std::min(weight.End(), fetchedEnd);
          if (first >= end) return;
          AddColumns(&fetched[(first - fetchedTop) * plan.stride], plan.stride,
                     weight.coefficients + (first - weight.first), end - first, sums, plan.stride);
        });
    plan.startedRows = startedRows;
  }
}

// The whole sum of output row `row`, which lane `lane` is making.
const int32_t* JPEGScaledDecoder::SumsOf(uint32_t row, uint32_t lane) {
  ResamplePlan& plan = *plan_;
  if (!plan.keepsRows) return &plan.sums[row % plan.sumSlots * plan.stride];
  int32_t* const sums = &plan.sums[lane * plan.stride];
  std::fill_n(sums, plan.stride, 0);
  const ResampleWeight& weight = plan.vertical[row];
  AddColumns(&plan.rows[(weight.first - plan.keptTop) * plan.stride], plan.stride,
             weight.coefficients, weight.count, sums, plan.stride);
  return sums;
}

void JPEGScaledDecoder::ResampleBand(const GXJPEGPlaneDescriptor& planes, uint32_t planesTop,
                                     uint32_t rowCount) {
  ResamplePlan& plan = *plan_;
  const Frame& frame = GetFrame();
  const uint32_t top = deliveredRows_;
  FetchAndSum(top, top + rowCount - 1);
  Pipeline(GetOptions().scheduler, "GXJpeg/ResampleImage", plan.laneCount)
      .ForEach(rowCount, [&](uint32_t index, uint32_t lane) {
        uint8_t* const row = &plan.laneRows[lane * plan.stride];
        FinishColumns(SumsOf(top + index, lane), row, plan.stride);
        const int64_t offset = int64_t{top + index - planesTop} * planes.rowStride;
        for (uint32_t c = 0; c < frame.componentCount; ++c) {
          ResampleRow(row + c * frame.width, plan.horizontal, planes.planes[c] + offset,
                      planes.columnStride);
        }
      });
  deliveredRows_ += rowCount;
}

}  // namespace GXJPEG::Impl::inline Decoding
