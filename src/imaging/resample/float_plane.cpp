/*
 * Moves one component between integer samples, which the blur and the resampler take, and a float
 * plane whose border repeats its edges. SamplesToFloatPlane fills a plane in parallel bands, each
 * of which extends its own edges once its rows are written. FloatPlaneToSamples goes back,
 * rounding and clamping, and ResizePlaneBicubic passes through it to reach the resampler.
 */
#include "imaging/resample/float_plane.h"

#include <algorithm>
#include <span>

#include "base/byte_order.h"
#include "base/rounding.h"
#include "imaging/resampler.h"

namespace QUOR::Impl {
namespace {

void ReadRow(const uint8_t* samples, size_t step, uint32_t bitDepth, std::span<float> row) {
  if (bitDepth == 8 && step == 1) {
    // The planes of the steps: a loop that the compiler makes one of vectors.
    for (size_t x = 0; x < row.size(); ++x) row[x] = samples[x] * (1.0f / 255);
  } else if (bitDepth == 8) {
    for (size_t x = 0; x < row.size(); ++x) row[x] = samples[x * step] * (1.0f / 255);
  } else {
    for (size_t x = 0; x < row.size(); ++x)
      row[x] = LoadBE<uint16_t>(samples + x * step) * (1.0f / 65535);
  }
}

void WriteRow(std::span<const float> row, uint32_t bitDepth, uint8_t* samples) {
  if (bitDepth == 8) {
    for (size_t x = 0; x < row.size(); ++x) {
      // Synthesized detail can overshoot black or white, hence the clamp while the value is still
      // an int: 1.2 gives 306 and is stored as 255.
      samples[x] =
          static_cast<uint8_t>(std::clamp(AddHalfAndTruncate<int>(row[x] * 255.0), 0, 255));
    }
  } else {
    for (size_t x = 0; x < row.size(); ++x) {
      const int sample = std::clamp(AddHalfAndTruncate<int>(row[x] * 65535), 0, 65535);
      StoreBE<uint16_t>(samples + 2 * x, static_cast<uint16_t>(sample));
    }
  }
}

}  // namespace

// Stride() reads size_, so that is set first. Memory only grows, and an unchanged size leaves the
// values in place, which TakeDetail needs to subtract within the plane.
void FloatPlane::Reshape(QUORDimension size) {
  size_ = size;
  const size_t count = CheckedMultiply(Stride(), size.height + 2 * kBorder);
  if (count > values_.size()) values_ = Buffer<float>(count);
}

// The sides come first, since the copies above and below take whole strides and so fill the
// corners too. Only the bands with the first or last row write there, which keeps parallel bands
// apart.
void FloatPlane::RepeatEdges(Range rows) {
  const ptrdiff_t lastColumn = size_.width - 1;
  const ptrdiff_t lastRow = size_.height - 1;
  for (uint32_t y = rows.first; y < rows.end; ++y) {
    std::fill_n(At(-kBorder, y), kBorder, *At(0, y));
    std::fill_n(At(lastColumn + 1, y), kBorder, *At(lastColumn, y));
  }
  for (ptrdiff_t i = 1; i <= kBorder; ++i) {
    if (rows.first == 0) std::copy_n(At(-kBorder, 0), Stride(), At(-kBorder, -i));
    if (rows.end > lastRow) std::copy_n(At(-kBorder, lastRow), Stride(), At(-kBorder, lastRow + i));
  }
}

void SamplesToFloatPlane(const PixelView& image, uint32_t component, FloatPlane& plane) {
  const PixelLayout& layout = image.layout;
  const size_t place = layout.order[component] * layout.BytesPerSample();
  plane.Fill(layout.size, [&](Range rows) {
    for (uint32_t y = rows.first; y < rows.end; ++y) {
      ReadRow(image.Row(y) + place, layout.BytesPerPixel(), layout.bitDepth,
              {plane.At(0, y), layout.size.width});
    }
  });
}

SamplePlane FloatPlaneToSamples(const FloatPlane& plane, uint32_t bitDepth) {
  SamplePlane result(plane.Size(), bitDepth);
  plane.ForEachBand([&](Range rows) {
    for (uint32_t y = rows.first; y < rows.end; ++y) {
      WriteRow({plane.At(0, y), plane.Size().width}, bitDepth,
               &result.samples[y * result.layout.rowBytes]);
    }
  });
  return result;
}

SamplePlane ResizePlaneBicubic(const FloatPlane& plane, QUORDimension size, uint32_t bitDepth) {
  SamplePlane source = FloatPlaneToSamples(plane, bitDepth);
  // Even at an equal size the values have been rounded to samples; only the filtering is skipped.
  if (size == plane.Size()) return source;
  SamplePlane target(size, bitDepth);
  CreateResampler(source.layout, target.layout, eQUORResamplingBicubicAutomatic,
                  source.samples.data())
      ->Resample(target.samples.data(), size.height);
  return target;
}

}  // namespace QUOR::Impl
