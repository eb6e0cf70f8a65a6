#include "jpeg/decode/upsample.h"

#include <algorithm>

#include "jpeg/decode/kernels.h"

namespace GXJPEG::Impl::inline Decoding {
namespace {

// The steeper of the two differences, but at most twice the gentler, and 0 at an extremum: so the
// halves of a sample never overshoot its neighbours.
int LimitedSlope(int before, int after) {
  const int low = std::min(before, after);
  const int high = std::max(before, after);
  if (low > 0) return std::min(high, 2 * low);
  if (high < 0) return std::max(low, 2 * high);
  return 0;
}

void Interpolate(const Sample* in, Sample* out, size_t count, GXJPEGUpsamplingFilter filter) {
  for (size_t x = 0; x < count; ++x) {
    const int current = in[x];
    const int next = in[std::min(x + 1, count - 1)];
    if (filter == eGXJPEGUpsampleLinear) {
      out[2 * x] = in[x];
      out[2 * x + 1] = static_cast<Sample>((current + next + 1) >> 1);
    } else {
      const int previous = in[x > 0 ? x - 1 : 0];
      const int offset = (LimitedSlope(current - previous, next - current) + 2) >> 2;
      out[2 * x] = static_cast<Sample>(current - offset);
      out[2 * x + 1] = static_cast<Sample>(current + offset);
    }
  }
}

}  // namespace

void UpsampleRow(const Sample* in, Sample* out, size_t count, uint32_t factor,
                 GXJPEGUpsamplingFilter filter) {
  if (factor != 2) {
    for (size_t x = 0; x < count; ++x) out = std::fill_n(out, factor, in[x]);
  } else if (filter == eGXJPEGUpsampleReplicate) {
    SelectKernels().repeatTwice(in, out, count);
  } else {
    Interpolate(in, out, count, filter);
  }
}

}  // namespace GXJPEG::Impl::inline Decoding
