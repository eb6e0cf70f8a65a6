#include "imaging/resample/images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace QUOR::Test {
namespace {

using Impl::PixelLayout;

// Calls visit(component, x, y, offset of the sample).
template <class Visit>
void ForEachSample(const PixelLayout& layout, Visit visit) {
  for (uint32_t c = 0; c < layout.componentCount; ++c) {
    for (uint32_t y = 0; y < layout.size.height; ++y) {
      const size_t first = y * layout.rowBytes + layout.order[c] * layout.BytesPerSample();
      for (uint32_t x = 0; x < layout.size.width; ++x) {
        visit(c, x, y, first + size_t{x} * layout.BytesPerPixel());
      }
    }
  }
}

}  // namespace

double Plane::Clamped(int x, int y) const {
  return At(std::clamp(x, 0, width - 1), std::clamp(y, 0, height - 1));
}

Plane Plane::Transposed() const {
  Plane turned(QUORDimension(height, width));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) turned.At(y, x) = At(x, y);
  }
  return turned;
}

Image::Image(const PixelLayout& imageLayout)
    : layout(imageLayout),
      bytes(layout.TotalBytes() - layout.rowBytes + layout.PackedRowBytes(), 0xA5) {}

Image Image::FromPlanes(const PixelLayout& layout, const std::vector<Plane>& planes) {
  Image image(layout);
  for (uint32_t y = 0; y < layout.size.height; ++y) {
    std::fill_n(&image.bytes[y * layout.rowBytes], layout.PackedRowBytes(), 0);
  }
  ForEachSample(layout, [&](uint32_t c, int x, int y, size_t offset) {
    const auto value = static_cast<uint32_t>(planes[c].At(x, y));
    if (layout.bitDepth == 16) image.bytes[offset++] = static_cast<uint8_t>(value >> 8);
    image.bytes[offset] = static_cast<uint8_t>(value);
  });
  return image;
}

std::vector<Plane> Image::Planes() const {
  std::vector<Plane> planes(layout.componentCount, Plane(layout.size));
  ForEachSample(layout, [&](uint32_t c, int x, int y, size_t offset) {
    planes[c].At(x, y) =
        layout.bitDepth == 16 ? bytes[offset] * 256 + bytes[offset + 1] : bytes[offset];
  });
  return planes;
}

double Psnr(const Plane& a, const Plane& b, double white) {
  double sum = 0;
  for (size_t i = 0; i < a.values.size(); ++i) sum += std::pow(a.values[i] - b.values.at(i), 2);
  return 10 * std::log10(white * white * static_cast<double>(a.values.size()) / sum);
}

Image Noise(const PixelLayout& layout) {
  Image image(layout);
  std::minstd_rand random(layout.size.width);
  for (uint8_t& byte : image.bytes) {
    byte = static_cast<uint8_t>(std::clamp(static_cast<int>(random() % 512) - 128, 0, 255));
  }
  return image;
}

PixelLayout AwkwardLayout(QUORDimension size, uint32_t bitDepth) {
  PixelLayout layout = PixelLayout::Packed(size, 4, bitDepth, {3, 2, 1});
  layout.componentCount = 3;
  layout.rowBytes += 5;
  return layout;
}

void ImageRows::ReadRows(uint8_t* rows, uint32_t rowCount) {
  const PixelLayout& layout = image_.layout;
  ASSERT_LE(rowsRead + rowCount, layout.size.height);
  for (uint32_t y = 0; y < rowCount; ++y) {
    uint8_t* row = rows + y * layout.rowBytes;
    std::fill_n(row, layout.rowBytes, 0xEE);
    std::copy_n(&image_.bytes[rowsRead++ * layout.rowBytes], layout.PackedRowBytes(), row);
  }
  batches.push_back(rowCount);
}

Image Drain(Impl::Resampler& resampler, const PixelLayout& target, uint32_t bandRows) {
  Image image(target);
  for (uint64_t y = 0; y < target.size.height; y += bandRows) {
    resampler.Resample(&image.bytes[y * target.rowBytes], bandRows);
  }
  return image;
}

Image Resize(const Image& source, const PixelLayout& target, QUORResamplingMethod method) {
  return Drain(*CreateResampler(source.layout, target, method, source.bytes.data()), target,
               target.size.height);
}

}  // namespace QUOR::Test
