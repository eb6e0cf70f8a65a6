// The two ways in which decoders reach the resamplers.

#include "core/target_size.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "imaging/resample/images.h"

namespace QUOR::Test {
namespace {

using Impl::AlphaFiltering;
using Impl::PixelLayout;
using Impl::TargetSize;

// Delivers `decoded` in one piece and in rows, which must agree.
Image Delivered(const Image& decoded, const TargetSize& wish, AlphaFiltering alpha) {
  const PixelLayout layout = LayoutOf(decoded);
  Image whole = Unwritten(wish.Delivered(layout));
  Image streamed = whole;
  const auto decode = [&](uint8_t* pixels) {
    ImageRows(decoded).ReadRows(pixels, layout.size.height);
  };
  wish.Deliver(layout, whole.bytes.data(), decode, alpha);
  ImageRows rows(decoded);
  wish.DeliverRows(layout, streamed.bytes.data(), {&rows}, alpha);
  EXPECT_TRUE(whole.bytes == streamed.bytes);
  return whole;
}

TEST(TargetSize, ResamplesIntoRowsWithoutPadding) {
  const Image decoded = Noise(AwkwardLayout({21, 300}));
  const TargetSize wish = {eQUORResamplingBicubicSharper, {10, 77}};
  EXPECT_EQ(Delivered(decoded, wish, AlphaFiltering::kPlain).bytes,
            Resize(decoded, LayoutOf(decoded).Resized(wish.size), wish.method).bytes);
}

TEST(TargetSize, LeavesTheImageAloneWithoutAnotherSize) {
  const Image decoded = Noise(PixelLayout::Packed({9, 8}, 4));
  for (const TargetSize& wish :
       {TargetSize{eQUORResamplingNone, {4, 4}}, TargetSize{eQUORResamplingBicubic, {0, 4}},
        TargetSize{eQUORResamplingBicubic, {9, 8}}}) {
    EXPECT_EQ(Delivered(decoded, wish, AlphaFiltering::kOnWhite).bytes, decoded.bytes);
  }
}

TEST(TargetSize, FlattensEveryBatchOfAStream) {
  const Image decoded = Noise(PixelLayout::Packed({9, 500}, 2, 16));
  const TargetSize wish = {eQUORResamplingLanczos, {5, 120}};
  EXPECT_NE(Delivered(decoded, wish, AlphaFiltering::kOnWhite).bytes,
            Delivered(decoded, wish, AlphaFiltering::kPlain).bytes);
}

// Rows in runs of alike rows, of lengths from one to hundreds, made as they are asked for. With
// `hints` it says where a run goes on.
class RunsOfRows final : public Impl::RowSource {
 public:
  RunsOfRows(const PixelLayout& layout, bool hints) : layout_(layout), hints_(hints) {
    uint32_t seed = 7;
    for (uint32_t y = 0; y < layout.size.height;) {
      seed = seed * 1103515245 + 12345;
      const uint32_t length = std::min(1 + (seed >> 16) % 700, layout.size.height - y);
      runEnds_.insert(runEnds_.end(), length, y + length);
      y += length;
    }
  }

  void ReadRows(uint8_t* rows, uint32_t rowCount) override {
    for (uint32_t i = 0; i < rowCount; ++i, rows += layout_.rowBytes) WriteRow(next_++, rows);
    rowsRead += rowCount;
  }
  uint32_t ReadRepeatedRows(uint8_t* row, uint32_t rowCount) override {
    if (!hints_) return 0;
    WriteRow(next_, row);
    const uint32_t repeats = std::min(rowCount, runEnds_[next_] - next_);
    next_ += repeats;
    return repeats;
  }

  uint32_t rowsRead = 0;

 private:
  // Many samples black or white, so that the filters overshoot.
  void WriteRow(uint32_t y, uint8_t* row) const {
    const uint32_t run = runEnds_[y];
    for (size_t i = 0; i < layout_.PackedRowBytes(); ++i) {
      const uint32_t hash = (run * 2654435761u) ^ static_cast<uint32_t>(i * 40503u);
      row[i] = hash % 3 == 0 ? 0 : hash % 3 == 1 ? 255 : static_cast<uint8_t>(hash >> 8);
    }
  }

  PixelLayout layout_;
  bool hints_;
  std::vector<uint32_t> runEnds_;  // Of the run that each row is in.
  uint32_t next_ = 0;
};

// A strong reduction of long rows, where the filter sums the rows as they come, adds a run of alike
// rows at once and to the same bits.
TEST(TargetSize, AddsRepeatedRowsOnceAndExactly) {
  struct Shape {
    PixelLayout source;
    TargetSize wish;
    AlphaFiltering alpha;
  };
  const Shape shapes[] = {
      {PixelLayout::Packed({4000, 6000}, 4),
       {eQUORResamplingBicubic, {9, 8}},
       AlphaFiltering::kPlain},
      {PixelLayout::Packed({4000, 6000}, 4),
       {eQUORResamplingBicubicSharper, {30, 5}},
       AlphaFiltering::kOnWhite},
      {PixelLayout::Packed({4000, 6000}, 3),
       {eQUORResamplingLanczos, {7, 9}},
       AlphaFiltering::kPlain},
      {PixelLayout::Packed({2000, 6000}, 4, 16),
       {eQUORResamplingBicubicAutomatic, {5, 7}},
       AlphaFiltering::kPlain},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(testing::Message() << "method " << shape.wish.method);
    const PixelLayout target = shape.wish.Delivered(shape.source);
    Image plain = Unwritten(target);
    Image hinted = plain;
    RunsOfRows every(shape.source, /*hints=*/false);
    shape.wish.DeliverRows(shape.source, plain.bytes.data(), {&every}, shape.alpha);
    RunsOfRows runs(shape.source, /*hints=*/true);
    shape.wish.DeliverRows(shape.source, hinted.bytes.data(), {&runs}, shape.alpha);
    EXPECT_TRUE(plain.bytes == hinted.bytes);
    EXPECT_EQ(every.rowsRead, shape.source.size.height);
    EXPECT_LT(runs.rowsRead, shape.source.size.height / 4);
  }
}

}  // namespace
}  // namespace QUOR::Test
