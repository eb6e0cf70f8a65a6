/*
 * Turns image bytes into planes of doubles and back, and makes, feeds and collects the images of
 * the resampler tests. Unwritten sizes each new buffer and fills it with 0xA5, which Noise,
 * FromPlanes and Drain then overwrite, so bytes left alone stay recognisable. ImageRows plays the
 * stream: its two read methods share one position, the sum of rowsRead and rowsPassed.
 */
#include "imaging/resample/images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace QUOR::Test {

using Impl::PixelLayout;

// The plane needs at least one row and column, as std::clamp requires ordered bounds. In a plane 5
// wide, x = -2 reads column 0 and x = 7 reads column 4.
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

std::vector<Plane> PlanesOf(const Image& image) {
  std::vector<Plane> planes(image.componentCount, Plane(image.size));
  for (uint32_t y = 0; y < image.size.height; ++y) {
    for (uint32_t x = 0; x < image.size.width; ++x) {
      for (uint32_t c = 0; c < image.componentCount; ++c) planes[c].At(x, y) = image.At(x, y, c);
    }
  }
  return planes;
}

Image FromPlanes(const PixelLayout& layout, const std::vector<Plane>& planes) {
  Image image = Unwritten(layout);
  for (uint32_t y = 0; y < image.size.height; ++y) {
    // Zeroing stops at the packed bytes, so the padding after them keeps its 0xA5, and a filler
    // sample, which no Set reaches, stays zero.
    std::fill_n(image.Row(y), layout.PackedRowBytes(), 0);
    for (uint32_t c = 0; c < image.componentCount; ++c) {
      for (uint32_t x = 0; x < image.size.width; ++x) {
        image.Set(x, y, c, static_cast<uint32_t>(std::lround(planes[c].At(x, y))));
      }
    }
  }
  return image;
}

Image Unwritten(const PixelLayout& layout) {
  return {.size = layout.size,
          .componentCount = layout.componentCount,
          .bitDepth = layout.bitDepth,
          .bitsPerPixel = layout.bitsPerPixel,
          .rowBytes = layout.rowBytes,
          .order = {layout.order.begin(), layout.order.begin() + layout.componentCount},
          .bytes = ByteVector(layout.TotalBytes(), 0xA5)};
}

PixelLayout LayoutOf(const Image& image) {
  PixelLayout layout = {image.size, image.componentCount, image.bitDepth, image.bitsPerPixel,
                        image.rowBytes};
  std::copy(image.order.begin(), image.order.end(), layout.order.begin());
  return layout;
}

Image Noise(const PixelLayout& layout) {
  Image image = Unwritten(layout);
  std::minstd_rand random(layout.size.width);
  for (uint8_t& byte : image.bytes) {
    // The range before clamping is -128 to 383, so about a quarter of the bytes become 0 and
    // another quarter 255: 100 gives 0, 300 gives 172 and 500 gives 255.
    byte = static_cast<uint8_t>(std::clamp(static_cast<int>(random() % 512) - 128, 0, 255));
  }
  return image;
}

PixelLayout AwkwardLayout(QUORDimension size, uint32_t bitDepth) {
  PixelLayout layout = PixelLayout::Packed(size, 4, bitDepth, {3, 2, 1});
  // Lowering the count after packing four samples leaves bitsPerPixel and rowBytes as they were,
  // which makes the first sample filler. The five bytes added next put every other row of 16-bit
  // samples at an odd offset.
  layout.componentCount = 3;
  layout.rowBytes += 5;
  return layout;
}

void ImageRows::ReadRows(uint8_t* rows, uint32_t rowCount) {
  const uint32_t next = rowsRead + rowsPassed;
  ASSERT_LE(next + rowCount, image_.size.height);
  std::copy_n(image_.Row(next), rowCount * image_.rowBytes, rows);
  rowsRead += rowCount;
  batches.push_back(rowCount);
}

// Returns 0 without moving on unless two or more rows are alike, and the caller then has to use
// ReadRows. Otherwise one copy stands for the whole run: with four alike rows ahead and a rowCount
// of 3 it returns 3, and the fourth row is left for the next call.
uint32_t ImageRows::ReadRepeatedRows(uint8_t* row, uint32_t rowCount) {
  const uint32_t next = rowsRead + rowsPassed;
  EXPECT_LE(next + rowCount, image_.size.height);
  const auto isLikeNext = [&](uint32_t y) {
    return std::equal(image_.Row(y), image_.Row(y) + image_.rowBytes, image_.Row(next));
  };
  uint32_t repeats = 1;
  while (tellsRuns_ && repeats < rowCount && isLikeNext(next + repeats)) ++repeats;
  if (repeats < 2) return 0;
  std::copy_n(image_.Row(next), image_.rowBytes, row);
  rowsPassed += repeats;
  return repeats;
}

Image NoiseInRuns(const PixelLayout& layout) {
  Image image = Noise(layout);
  uint32_t seed = layout.size.height;
  for (uint32_t y = 0; y < layout.size.height;) {
    seed = seed * 1103515245 + 12345;
    // Runs are 1 to 300 rows long, and the last is cut at the image's end so that y lands exactly
    // on the height.
    const uint32_t length = std::min(1 + (seed >> 16) % 300, layout.size.height - y);
    for (uint32_t copy = y + 1; copy < y + length; ++copy) {
      std::copy_n(image.Row(y), image.rowBytes, image.Row(copy));
    }
    y += length;
  }
  return image;
}

Image Drain(Impl::Resampler& resampler, const PixelLayout& target, uint32_t bandRows) {
  Image image = Unwritten(target);
  // The last call may ask for more rows than are left: 171 rows in bands of 37 end with a call at
  // row 148, where 23 remain. The resampler has to stop by itself. A bandRows of 0 would loop
  // forever.
  for (uint64_t y = 0; y < target.size.height; y += bandRows) {
    resampler.Resample(&image.bytes[y * target.rowBytes], bandRows);
  }
  return image;
}

Image Resize(const Image& source, const PixelLayout& target, QUORResamplingMethod method) {
  return Drain(*CreateResampler(LayoutOf(source), target, method, source.bytes.data()), target,
               target.size.height);
}

}  // namespace QUOR::Test
