// What a resize costs must follow its source rows and its target, whatever their shapes.

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

#include "imaging/resampler.h"
#include "support/image.h"
#include "support/raw_encoding.h"
#include "support/test_allocator.h"

namespace QUOR::Test {
namespace {

using Impl::PixelLayout;

// Sanitizers make the library some ten to forty times slower, and only its memory is judged then.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double kProcessorSeconds = INFINITY;
#else
constexpr double kProcessorSeconds = 1;
#endif

// Beyond the host's pixels: a few rows of the source, pieces of rows for each task, the target.
constexpr size_t kMaxBytes = size_t{24} << 20;

struct Cost {
  size_t peakBytes;
  double processorSeconds;
};

template <class Work>
Cost CostOf(Work work) {
  const AllocationWatch watch;
  const std::clock_t start = std::clock();
  work();
  return {watch.PeakBytes(), static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC};
}

struct Shape {
  QUORDimension from;
  uint32_t components;
  QUORDimension to;
  std::vector<int> methods;
};

std::ostream& operator<<(std::ostream& out, const Shape& shape) {
  return out << shape.from << " x " << shape.components << " to " << shape.to;
}

void ExpectCheap(const Cost& cost, const Shape& shape, int method) {
  EXPECT_LE(cost.peakBytes, kMaxBytes) << shape << ", method " << method;
  EXPECT_LT(cost.processorSeconds, kProcessorSeconds) << shape << ", method " << method;
}

// Tall and narrow, wide and flat, and each turned as an orientation that swaps the axes would.
const Shape kShapes[] = {
    {{299000, 8}, 4, {8, 2000}, {4, 8}},   {{8, 299000}, 4, {2000, 8}, {4, 8}},
    {{200000, 10}, 4, {10, 1000}, {4, 9}}, {{10, 200000}, 4, {1000, 10}, {4, 7}},
    {{100000, 2}, 1, {1, 300}, {5}},       {{2, 100000}, 1, {300, 1}, {5, 3}},
    {{60000, 40}, 3, {20, 6}, {1, 7}},     {{40, 60000}, 3, {6, 20}, {2, 6}}};

TEST(ResampleCost, FollowsTheRowsOfPixelsInMemory) {
  for (const Shape& shape : kShapes) {
    const Image image = Image::Blank(shape.from, shape.components);
    for (const int method : shape.methods) {
      const RawSettings settings = {.method = static_cast<uint32_t>(method), .size = shape.to};
      ExpectCheap(CostOf([&] { EncodeRaw(image, settings); }), shape, method);
    }
  }
}

// A decoder's rows, made as they are asked for, so that the source is never whole anywhere.
class MadeRows final : public Impl::RowSource {
 public:
  explicit MadeRows(const PixelLayout& layout) : layout_(layout) {}
  void ReadRows(uint8_t* rows, uint32_t rowCount) override {
    for (size_t i = 0; i < rowCount * layout_.rowBytes; ++i) rows[i] = static_cast<uint8_t>(i * 7);
  }

 private:
  PixelLayout layout_;
};

TEST(ResampleCost, FollowsTheRowsOfADecoderInAnyBands) {
  std::vector<Shape> shapes(std::begin(kShapes), std::end(kShapes));
  // Strong reductions of both axes, where the filter spans thousands of long rows.
  shapes.push_back({{12000, 6000}, 1, {6, 3}, {4, 9}});
  shapes.push_back({{3000, 9000}, 4, {40, 2}, {3, 8}});
  for (const Shape& shape : shapes) {
    const PixelLayout source = PixelLayout::Packed(shape.from, shape.components);
    const PixelLayout target = source.Resized(shape.to);
    for (const int method : shape.methods) {
      // The whole target at once, as decoders ask for it, or in the bands of a host.
      const uint32_t bandRows = method % 2 == 0 ? target.size.height : 48;
      ByteVector band(size_t{bandRows} * target.rowBytes);
      MadeRows rows(source);
      const Cost cost = CostOf([&] {
        const auto resampler = CreateResamplerBigFilesSupported(
            source, target, QUORResamplingMethod(method), {&rows, true, method == 1 ? 16u : 0u});
        for (uint32_t y = 0; y < target.size.height; y += bandRows) {
          resampler->Resample(band.data(), bandRows);
        }
      });
      ExpectCheap(cost, shape, method);
    }
  }
}

}  // namespace
}  // namespace QUOR::Test
