#include "imaging/resample/reference.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace QUOR::Test {
namespace {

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
  const auto [blur, a1, a2] = kModes[mode < 4 ? mode - 1 : ratio >= 1 ? 1 : 2];
  const float a = ratio > 1 ? a1 : a1 + (a2 - a1) * (1 - ratio);
  const double scale = ratio > 1 ? blur : from / to * blur;
  const double reach = ratio > 1 ? 2.0 * blur * to / from : 2 * scale;

  Plane result(QUORDimension(length, source.height));
  for (int x = 0; x < length; ++x) {
    const double centre = from * ((x + 0.5) / to);
    const int low = std::max(0, static_cast<int>(centre - reach + 0.5));
    const int high = std::min(static_cast<int>(centre + reach + 0.5), source.width);
    std::vector<double> kernel;
    for (int j = low; j < high; ++j) kernel.push_back(Keys((j + 0.5 - centre) / scale, a));
    const double factor = 1 / std::accumulate(kernel.begin(), kernel.end(), 0.0);
    for (int y = 0; y < source.height; ++y) {
      double sum = 8192;
      for (int j = low; j < high; ++j) {
        sum += source.At(j, y) * std::trunc(kernel[j - low] * factor * 16384 + 0.5);
      }
      result.At(x, y) = std::clamp(std::floor(sum / 16384), 0.0, (1 << bitDepth) - 1.0);
    }
  }
  return result;
}

}  // namespace

Plane ReferenceBicubic(const Plane& source, QUORDimension size, int mode, uint32_t bitDepth) {
  const Plane turned = BicubicRows(source.Transposed(), size.height, mode, bitDepth);
  return BicubicRows(turned.Transposed(), size.width, mode, bitDepth);
}

}  // namespace QUOR::Test
