#pragma once

// Between the resamplers' layouts, the host's images and plain planes of numbers.

#include <cstdint>
#include <vector>

#include "imaging/resampler.h"
#include "support/image.h"

namespace QUOR::Test {

struct Plane {
  explicit Plane(QUORDimension size)
      : width(size.width), height(size.height), values(size_t{size.width} * size.height) {}

  double& At(int x, int y) { return values[static_cast<size_t>(y) * width + x]; }
  double At(int x, int y) const { return values[static_cast<size_t>(y) * width + x]; }
  // With the edges repeated.
  double Clamped(int x, int y) const;
  Plane Transposed() const;

  int width;
  int height;
  std::vector<double> values;
};

std::vector<Plane> PlanesOf(const Image& image);
// As a resampler leaves it: filler is zero, and padding keeps the pattern of Unwritten.
Image FromPlanes(const Impl::PixelLayout& layout, const std::vector<Plane>& planes);

Image Unwritten(const Impl::PixelLayout& layout);
Impl::PixelLayout LayoutOf(const Image& image);

// Random samples, many of them black or white so that filters overshoot. Filler is random too.
Image Noise(const Impl::PixelLayout& layout);

// Three components, blue first, after a filler sample, in padded rows.
Impl::PixelLayout AwkwardLayout(QUORDimension size, uint32_t bitDepth = 8);

// With `tellsRuns`, it passes over the runs of alike rows that the image holds.
class ImageRows final : public Impl::RowSource {
 public:
  explicit ImageRows(const Image& image, bool tellsRuns = false)
      : image_(image), tellsRuns_(tellsRuns) {}
  void ReadRows(uint8_t* rows, uint32_t rowCount) override;
  uint32_t ReadRepeatedRows(uint8_t* row, uint32_t rowCount) override;

  std::vector<uint32_t> batches;
  uint32_t rowsRead = 0;    // By ReadRows.
  uint32_t rowsPassed = 0;  // In runs.

 private:
  const Image& image_;
  bool tellsRuns_;
};

// Runs of alike rows of Noise, from one to hundreds of rows long.
Image NoiseInRuns(const Impl::PixelLayout& layout);

Image Drain(Impl::Resampler& resampler, const Impl::PixelLayout& target, uint32_t bandRows);
// From memory, in one call.
Image Resize(const Image& source, const Impl::PixelLayout& target, QUORResamplingMethod method);

}  // namespace QUOR::Test
