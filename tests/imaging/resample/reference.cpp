/*
 * Computes the expected planes for the bicubic, antialiasing and blur filters. Each filter works
 * along rows only, and the functions at the end run it once per direction, transposing the plane
 * to reach the columns. Bicubic and blur use integer weights and round after each pass, so there
 * the order of the two passes affects the result. The antialiasing filters stay in doubles
 * throughout.
 */
#include "imaging/resample/reference.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <numeric>

namespace QUOR::Test {
namespace {

// The cubic convolution kernel: 1 at 0, and 0 at 1 and from 2 on, whatever a is. A negative a
// makes it negative between 1 and 2, which is where overshoot comes from.
double Keys(double x, double a) {
  x = std::abs(x);
  if (x < 1) return (a + 2) * std::pow(x, 3) - (a + 3) * x * x + 1;
  return x < 2 ? a * std::pow(x, 3) - 5 * a * x * x + 8 * a * x - 4 * a : 0;
}

Plane BicubicRows(const Plane& source, int length, int mode, uint32_t bitDepth) {
  if (length == source.width) return source;
  const double from = source.width;
  const double to = length;
  const float ratio = static_cast<float>(to) / static_cast<float>(from);
  constexpr float kModes[3][3] = {{1, -0.75f, -0.75f}, {1.15f, -0.625f, -1}, {1.05f, -1, -2.2f}};
  // Modes 1 to 3 pick their own row, and mode 4 takes the row of mode 2 to enlarge and of mode 3
  // to reduce.
  const auto [blur, a1, a2] = kModes[mode < 4 ? mode - 1 : ratio >= 1 ? 1 : 2];
  // A reduction moves a from a1 towards a2 as it gets stronger: mode 3 at half size gives -1 - 1.2
  // * 0.5 = -1.6.
  const float a = ratio > 1 ? a1 : a1 + (a2 - a1) * (1 - ratio);
  const double scale = ratio > 1 ? blur : from / to * blur;
  const double reach = ratio > 1 ? 2.0 * blur * to / from : 2 * scale;

  Plane result(QUORDimension(length, source.height));
  for (int x = 0; x < length; ++x) {
    const double centre = from * ((x + 0.5) / to);
    // Taps beyond the image are dropped, not repeated, and the factor below makes up for the lost
    // weight.
    const int low = std::max(0, static_cast<int>(centre - reach + 0.5));
    const int high = std::min(static_cast<int>(centre + reach + 0.5), source.width);
    std::vector<double> kernel;
    for (int j = low; j < high; ++j) kernel.push_back(Keys((j + 0.5 - centre) / scale, a));
    const double factor = 1 / std::accumulate(kernel.begin(), kernel.end(), 0.0);
    std::vector<double> weights;
    // Truncating after adding a half rounds negative weights upwards, -3.2 to -2, so the total can
    // miss 16384.
    for (const double value : kernel) weights.push_back(std::trunc(value * factor * 16384 + 0.5));
    if (std::accumulate(weights.begin(), weights.end(), 0.0) != 16384) {
      // Weights that miss one in total are replaced by the steps of their rounded running sum.
      double exact = 0, before = 0;
      for (size_t j = 0; j < kernel.size(); ++j) {
        exact += kernel[j] * factor * 16384;
        // Three equal weights of 5461.33 would each round to 5461 and total 16383. Their running
        // sum rounds to 5461, 10923 and 16384, which gives 5461, 5462 and 5461. With an exact
        // total, flat areas keep their value.
        weights[j] = std::round(exact) - before;
        before = std::round(exact);
      }
    }
    for (int y = 0; y < source.height; ++y) {
      // Half of 16384, so that the floor below rounds to the nearest level.
      double sum = 8192;
      for (int j = low; j < high; ++j) sum += source.At(j, y) * weights[j - low];
      result.At(x, y) = std::clamp(std::floor(sum / 16384), 0.0, (1 << bitDepth) - 1.0);
    }
  }
  return result;
}

double Sinc(double x) {
  return x == 0 ? 1 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
}

Plane AntialiasRows(const Plane& source, int length, const std::function<double(double)>& kernel) {
  const double step = static_cast<double>(source.width) / length;
  // A reduction stretches the kernel over more source samples, while an enlargement keeps it at
  // its own width.
  const double scale = std::max(step, 1.0);
  Plane result(QUORDimension(length, source.height));
  for (int x = 0; x < length; ++x) {
    const double centre = (x + 0.5) * step;
    double total = 0;
    // The extra -1 makes up for the cast, which rounds negative numbers towards zero. For a centre
    // of 0.25 and a scale of 1, -2.75 becomes -2, but sample -3 is just 2.75 away and still
    // counts. The cubic kernel is zero in the outer third of this range.
    for (int j = static_cast<int>(centre - 3 * scale) - 1; j < centre + 3 * scale; ++j) {
      const double weight = kernel((j + 0.5 - centre) / scale);
      total += weight;
      for (int y = 0; y < source.height; ++y) result.At(x, y) += weight * source.Clamped(j, y);
    }
    for (int y = 0; y < source.height; ++y) result.At(x, y) /= total;
  }
  return result;
}

Plane BlurRows(const Plane& source, const std::vector<int>& kernel) {
  const int size = static_cast<int>(kernel.size());
  Plane result = source;
  for (int y = 0; y < source.height; ++y) {
    for (int x = 0; x < source.width; ++x) {
      double sum = 128;
      // Reads from source, not result, whose samples to the left are already blurred.
      for (int t = 0; t < size; ++t) sum += kernel[t] * source.Clamped(x - size / 2 + t, y);
      result.At(x, y) = std::floor(sum / 256);
    }
  }
  return result;
}

}  // namespace

Plane ReferenceBicubic(const Plane& source, QUORDimension size, int mode, uint32_t bitDepth) {
  const Plane turned = BicubicRows(source.Transposed(), size.height, mode, bitDepth);
  return BicubicRows(turned.Transposed(), size.width, mode, bitDepth);
}

Plane ReferenceAntialiasing(const Plane& source, QUORDimension size, bool lanczos) {
  const double ratio = static_cast<double>(size.width) / source.width;
  // Both directions use the a found from the widths, even where the heights have another ratio.
  const double a = ratio > 1 ? -0.625 : -1 - 1.2 * (1 - ratio);
  const auto kernel = [&](double x) {
    return !lanczos ? Keys(x, a) : std::abs(x) < 3 ? Sinc(x) * Sinc(x / 3) : 0;
  };
  const Plane turned = AntialiasRows(source, size.width, kernel).Transposed();
  Plane result = AntialiasRows(turned, size.height, kernel).Transposed();
  for (double& value : result.values) value = std::clamp(value, 0.0, 255.0);
  return result;
}

Plane ReferenceBlur(const Plane& source, const std::vector<int>& kernel) {
  return BlurRows(BlurRows(source, kernel).Transposed(), kernel).Transposed();
}

}  // namespace QUOR::Test
