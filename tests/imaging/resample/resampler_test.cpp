// What all methods have in common: the factory's choice, the layouts and the ways to feed them.

#include <gtest/gtest.h>

#include <optional>

#include "imaging/resample/images.h"
#include "platform/processor.h"
#include "support/test_allocator.h"

namespace QUOR::Test {
namespace {

using Impl::CatchError;
using Impl::PixelLayout;

class EveryMethod : public testing::TestWithParam<int> {
 protected:
  const QUORResamplingMethod method_ = QUORResamplingMethod(GetParam());
};
// The range excludes its end, so the methods are 1 to 9.
INSTANTIATE_TEST_SUITE_P(Resampler, EveryMethod, testing::Range(1, 10));

TEST_P(EveryMethod, GivesTheSameRowsFromAnySourceInAnyBands) {
  const std::pair<QUORDimension, QUORDimension> kSizes[] = {
      {{19, 700}, {8, 171}},
      {{9, 70}, {14, 100}},
      {{12, 300}, {11, 300}},
      {{8, 900}, {8, 3}},
      {{3, 10000}, {2, 1}},
      {{2, 1}, {3, 10000}},
      // Most source columns carry no weight, and are left out.
      {{60000, 2}, {1, 12}}};
  // Starting from the method's number gives each size another mix of components and depth from
  // method to method. Method 1 begins with turn 2, which means 3 components of 8 bits, and goes on
  // with 4 components of 16 bits.
  uint32_t turn = GetParam();
  for (const auto& [from, to] : kSizes) {
    const uint32_t components = ++turn % 5 + 1;
    const Image source = Noise(PixelLayout::Packed(from, components, turn % 3 == 0 ? 16 : 8));
    const PixelLayout target = LayoutOf(source).Resized(to);
    // The result from memory in a single call is the yardstick for every other way of feeding and
    // draining.
    const Image expected = Resize(source, target, method_);

    for (const uint32_t bandRows : {1u, 37u, UINT32_MAX}) {
      SCOPED_TRACE(testing::Message() << from.height << " rows, bands of " << bandRows);
      auto resampler = CreateResampler(LayoutOf(source), target, method_, source.bytes.data());
      EXPECT_TRUE(Drain(*resampler, target, bandRows).bytes == expected.bytes);

      for (const uint32_t multiple : {0u, 48u, from.height}) {
        ImageRows rows(source);
        // The last multiple stands for a source that is not read in batches. The check on the
        // batches then allows no partial read before the final one.
        const bool inBatches = multiple != from.height;
        resampler = CreateResamplerBigFilesSupported(LayoutOf(source), target, method_,
                                                     {&rows, inBatches, inBatches ? multiple : 0});
        EXPECT_TRUE(Drain(*resampler, target, bandRows).bytes == expected.bytes);
        // The stream has to be read to its end, with no row fetched twice.
        EXPECT_EQ(rows.rowsRead, from.height);
        // The last batch may be short and is exempt: 700 rows in multiples of 48 leave 28.
        rows.batches.pop_back();
        for (const uint32_t batch : rows.batches)
          EXPECT_TRUE(multiple == 0 || batch % multiple == 0);
        // Once all target rows are delivered, a further call has to report an error, not write to
        // the null destination.
        EXPECT_EQ(CatchError([&] { resampler->Resample(nullptr, 1); }), eQUORErrorFailed);
      }
    }
  }
}

// Each target row spans megabytes of a stream, which it sums as they come in place of holding them.
TEST_P(EveryMethod, GivesTheSameRowsWhereTheyDrawOnMegabytesOfAStream) {
  for (const uint32_t depth : {8, 16}) {
    // With four samples to a pixel, this is about 8.8 MB at 8 bits and twice that at 16. Each of
    // three target rows therefore draws on roughly 3 MB or more, and a single target row on all of
    // it.
    const Image source = Noise(AwkwardLayout({1100, 2000}, depth));
    for (const QUORDimension to : {QUORDimension(9, 3), QUORDimension(1500, 1)}) {
      const PixelLayout target = AwkwardLayout(to, depth);
      const Image expected = Resize(source, target, method_);
      ImageRows rows(source);
      const auto resampler =
          CreateResamplerBigFilesSupported(LayoutOf(source), target, method_, {&rows, true, 24});
      // Bands of 2 do not divide the 3 target rows, so the last call asks for one row too many.
      EXPECT_TRUE(Drain(*resampler, target, 2).bytes == expected.bytes) << to << " at " << depth;
      EXPECT_EQ(rows.rowsRead, 2000u);
    }
  }
}

// Windowed rows, kept columns and summed rows, each of both depths, in bands and batches.
TEST_P(EveryMethod, GivesTheSameRowsWhereAStreamPassesOverRuns) {
  const struct {
    QUORDimension from;
    uint32_t components;  // None for the awkward layout.
    QUORDimension to;
  } kShapes[] = {
      {{40, 900}, 3, {13, 100}},                              // Windowed rows,
      {{9, 70}, 1, {14, 300}},   {{60000, 30}, 2, {1, 100}},  // kept columns,
      {{1101, 2000}, 0, {9, 3}},                              // summed rows,
      {{200, 60000}, 1, {3, 1}},                              // of which most weights are zero.
  };
  for (const auto& [size, components, to] : kShapes) {
    for (const uint32_t depth : {8, 16}) {
      const PixelLayout from = components == 0 ? AwkwardLayout(size, depth)
                                               : PixelLayout::Packed(size, components, depth);
      // The runs cover whole rows with their padding, which ImageRows compares too when it looks
      // for alike rows.
      const Image source = NoiseInRuns(from);
      const PixelLayout target = from.Resized(to);
      // Made before the baseline object exists, so the limit on instructions does not touch it.
      const Image expected = Resize(source, target, method_);
      // Batches of 8 are filtered with the baseline instructions alone, against the rows that the
      // widest made from memory.
      for (const uint32_t multiple : {0u, 8u}) {
        SCOPED_TRACE(testing::Message() << from.size << " to " << to << " at " << depth
                                        << ", batches of " << multiple);
        // The optional ties the limit to one pass of the loop: it is set only for batches of 8 and
        // ends with the pass, before the next expected image is made.
        std::optional<Impl::BaselineInstructionsOnly> baseline;
        if (multiple != 0) baseline.emplace();
        ImageRows rows(source, /*tellsRuns=*/true);
        const auto resampler =
            CreateResamplerBigFilesSupported(from, target, method_, {&rows, true, multiple});
        EXPECT_TRUE(Drain(*resampler, target, 7).bytes == expected.bytes);
        // Each source row has to be consumed once, either read or passed over in a run.
        EXPECT_EQ(rows.rowsRead + rows.rowsPassed, from.size.height);
        if (method_ != eQUORResamplingPreserveDetails) {
          // Equal output alone would not show that runs are used, since reading every row gives
          // the same bytes. Runs average some 150 rows, so passing over them has to save more than
          // half of the reads. Method 5 is held only to the right output.
          EXPECT_LT(rows.rowsRead, from.size.height / 2);
        }
      }
    }
  }
}

// A reduction by tens of thousands rounds most weights to zero, and its taps leave them out.
TEST_P(EveryMethod, GivesTheSameRowsWhereMostRowsOfAStreamWeighNothing) {
  for (const uint32_t depth : {8, 16}) {
    // Rows that darken downwards, so that a sum of the wrong rows shows.
    Image source = Noise(PixelLayout::Packed({201, 60000}, 1, depth));
    for (uint32_t y = 0; y < source.size.height; ++y) {
      // The value falls by one every 236 rows, from 255 at the top to 1 at row 59999, so it never
      // wraps. Only the left half of each row is filled, and the right half stays noise.
      std::fill_n(source.Row(y), source.rowBytes / 2, static_cast<uint8_t>(255 - y / 236));
    }
    const PixelLayout target = LayoutOf(source).Resized({3, 1});
    ImageRows rows(source);
    const auto resampler =
        CreateResamplerBigFilesSupported(LayoutOf(source), target, method_, {&rows});
    EXPECT_TRUE(Drain(*resampler, target, 1).bytes == Resize(source, target, method_).bytes);
  }
}

TEST_P(EveryMethod, HonoursOrderFillerAndPaddingOnBothSides) {
  const QUORDimension from(23, 15), to(40, 34);
  for (const uint32_t depth : {8, 16}) {
    const Image awkward = Noise(AwkwardLayout(from, depth));
    // Holds the same samples as the awkward image without filler or padding, so both must resize
    // alike.
    const Image plain = FromPlanes(PixelLayout::Packed(from, 3, depth), PlanesOf(awkward));
    const Image expected = Resize(plain, LayoutOf(plain).Resized(to), method_);
    // The awkward source has random filler and padding, and any of it that leaked into the sums
    // would change these bytes.
    EXPECT_EQ(Resize(awkward, LayoutOf(expected), method_).bytes, expected.bytes);
    // On the target side, filler has to come out as zero and the padding has to keep its 0xA5, as
    // FromPlanes lays them out.
    EXPECT_EQ(Resize(plain, AwkwardLayout(to, depth), method_).bytes,
              FromPlanes(AwkwardLayout(to, depth), PlanesOf(expected)).bytes);
  }
}

TEST_P(EveryMethod, CostsNothingToCreate) {
  const AllocationWatch watch;
  const PixelLayout source = PixelLayout::Packed({1 << 28, 1 << 28}, 3);
  // The null pixels show that creation reads none, and at 2^28 rows and columns any buffer that
  // grew with the size would show in the peak. Buffers have to wait for the first Resample.
  CreateResampler(source, source.Resized({1 << 29, 7}), method_, nullptr);
  EXPECT_EQ(watch.PeakBytes(), 0);
}

TEST_P(EveryMethod, RefusesToGoOnAfterAnyAllocationFailed) {
  const Image source = Noise(PixelLayout::Packed({8, 8}, 1));
  Image target = Unwritten(LayoutOf(source).Resized({10, 10}));
  // Each pass lets a later allocation fail, with a fresh source and resampler, until a pass gets
  // through without a failure and ends the loop.
  for (size_t call = 0;; ++call) {
    ImageRows rows(source);
    const auto resampler =
        CreateResamplerBigFilesSupported(LayoutOf(source), LayoutOf(target), method_, {&rows});
    const auto resample = [&] { resampler->Resample(target.bytes.data(), 10); };
    // Starts after creation, so that the failures fall within Resample.
    const AllocationWatch watch(call);
    const QUORError error = CatchError(resample);
    if (!watch.HasFailed()) break;
    ASSERT_EQ(error, eQUORErrorInsufficientMemory);
    // The second call comes after the failure, when memory is available again, and still has to be
    // refused: rows already taken from the stream cannot be read again. It reports another error
    // than the first.
    ASSERT_EQ(CatchError(resample), eQUORErrorResampleFailed);
  }
}

// Equal bytes are taken as the sign of a fallback, so the cases without one also need output that
// differs from method 4. Of the cases for methods 6 to 9, those with a side of 6, with 2 or 5
// components or with 16 bits fall back. For method 5 the ratio decides: 23 / 20 is 1.15 and is
// kept, 23 / 21 is about 1.10 and falls back.
TEST(Resampler, FallsBackToMethod4) {
  const struct {
    int method;
    PixelLayout source;
    bool fallsBack;
  } kCases[] = {
      {6, PixelLayout::Packed({7, 7}, 3), false},    {6, PixelLayout::Packed({6, 100}, 3), true},
      {7, PixelLayout::Packed({100, 6}, 1), true},   {7, PixelLayout::Packed({9, 9}, 5), true},
      {8, PixelLayout::Packed({9, 9}, 2), true},     {9, PixelLayout::Packed({9, 9}, 4), false},
      {9, PixelLayout::Packed({9, 9}, 4, 16), true}, {5, PixelLayout::Packed({20, 20}, 1), false},
      {5, PixelLayout::Packed({21, 21}, 1), true}};
  for (const auto& [method, layout, fallsBack] : kCases) {
    const Image source = Noise(layout);
    const PixelLayout target = layout.Resized({23, 23});
    EXPECT_EQ(Resize(source, target, QUORResamplingMethod(method)).bytes ==
                  Resize(source, target, eQUORResamplingBicubicAutomatic).bytes,
              fallsBack)
        << "method " << method << ", width " << layout.size.width;
  }
}

TEST(Resampler, RefusesWhatItCannotDo) {
  const PixelLayout source = PixelLayout::Packed({8, 8}, 3);
  const auto create = [&](const PixelLayout& target, int method) {
    // The pixels are null, so each answer must come from the layouts and the method alone, before
    // any Resample.
    return CatchError(
        [&] { CreateResampler(source, target, QUORResamplingMethod(method), nullptr); });
  };
  // Equal sizes are refused for method 1 but accepted for method 7.
  EXPECT_EQ(create(source, 1), eQUORErrorFailed);
  EXPECT_EQ(create(source, 7), eQUORErrorNone);
  EXPECT_EQ(create(source, 10), eQUORErrorFailed);  // The size is judged before the method.
  EXPECT_EQ(create(source.Resized({8, 0}), 4), eQUORErrorFailed);
  // Method 4 accepts this target without rows, where the width changes too, but not the one above,
  // which keeps the width of 8. Method 6 refuses it.
  EXPECT_EQ(create(source.Resized({4, 0}), 4), eQUORErrorNone);
  EXPECT_EQ(create(source.Resized({4, 0}), 6), eQUORErrorFailed);
  EXPECT_EQ(create(source.Resized({0, 4}), 4), eQUORErrorFailed);  // Its rows have no room.
  // The size is valid here, so the unknown method gets its own error, unlike in the case of equal
  // sizes above.
  EXPECT_EQ(create(source.Resized({4, 4}), 10), eQUORErrorNotSupported);
  // The source has three components and this target one, and resampling does not convert between
  // them.
  EXPECT_EQ(create(PixelLayout::Packed({4, 4}, 1), 6), eQUORErrorUnsupportedDecodeOptions);
}

TEST(Resampler, NeedsNoMoreMemoryForATallerStream) {
  const auto peakBytes = [](uint32_t height, QUORResamplingMethod method) {
    // The contents do not matter here, only the memory used.
    const Image source = Unwritten(PixelLayout::Packed({16, height}, 3));
    const PixelLayout target = LayoutOf(source).Resized({4, height / 4});
    ImageRows rows(source);
    const AllocationWatch watch;
    Drain(*CreateResamplerBigFilesSupported(LayoutOf(source), target, method, {&rows}), target,
          height);
    return watch.PeakBytes();
  };
  for (const auto method : {eQUORResamplingBicubicAutomatic, eQUORResamplingLanczosParallel}) {
    // The widths and the ratio of 4 are the same and only the height grows twentyfold, so any
    // buffer that depends on the height would make the peaks differ.
    EXPECT_EQ(peakBytes(20000, method), peakBytes(1000, method));
  }
}

}  // namespace
}  // namespace QUOR::Test
