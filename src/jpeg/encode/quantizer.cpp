#include "jpeg/encode/quantizer.h"

#include <algorithm>

#include "base/rounding.h"

namespace GXJPEG::Impl::inline Encoding {

using QUOR::Impl::AddHalfAndTruncate;

namespace {

constexpr int kLastPosition = kBlockSize - 1;
constexpr int kOne = 1 << 16;
constexpr int kAboveHalf = kOne / 2 + 1;

constexpr void SetEntry(Quantizer& out, int position, int reciprocal, int roundUpFrom,
                        int threshold) {
  const auto set = [&](Quantizer::Table& table, int value) {
    int16_t* const column = table[position % kBlockSide];
    const int row = position / kBlockSide;
    column[row] = column[row + kBlockSide] = static_cast<int16_t>(value);
  };
  set(out.reciprocalHigh, (reciprocal + kOne / 2) >> 16);
  set(out.reciprocalLow, reciprocal);
  set(out.roundUpFrom, roundUpFrom ^ 0x8000);
  set(out.threshold, std::min(threshold, INT16_MAX));
}

// Whether the thresholds are applied to the block as a whole, from its end, and not only to each
// coefficient by itself.
bool ClipsWholeBlocks(const Settings& settings, const Quantization& quantization) {
  const GXJPEGEncodeMethod method = settings.parameters.method;
  const uint32_t level = settings.parameters.qualityLevel;
  const uint32_t firstExempt = eGXJPEGQualityFinest - settings.UsesAlternateTransform();
  return quantization.clipping &&
         (method == eGXJPEGMethodFastTransform || method == eGXJPEGMethodBandTasks) &&
         (level < firstExempt || level == eGXJPEGQualityScaled);
}

Quantizer MakeQuantizer(const Settings& settings, const Quantization& quantization,
                        const QuantTable& table, QuantizerUse use) {
  // The alternate transform's output is twice the standard one's.
  const bool alternate = settings.UsesAlternateTransform();
  const bool wholeBlocks = ClipsWholeBlocks(settings, quantization);
  Quantizer out;
  out.shift = alternate;
  out.clips = quantization.clipping;
  out.trimsTail = wholeBlocks && use == QuantizerUse::kImage;

  for (int n = 0; n < kBlockSize; ++n) {
    const auto gain = static_cast<float>(TransformGain(n));
    const int reciprocal =
        AddHalfAndTruncate<int>(double{float{kOne} / (gain * table.quantizers[n])});

    // The standard transform's halves round down. The alternate one's round up, but for the last.
    int roundUpFrom = kAboveHalf;
    if (alternate) roundUpFrom = n == kLastPosition && use != QuantizerUse::kRequantize;

    // A threshold is halved, and doubled again for the alternate transform. DC and the last
    // coefficient are spared or not, according to how the block is clipped.
    const float thresholdGain = alternate && wholeBlocks ? gain : gain / 2;
    int threshold = static_cast<int>(thresholdGain * table.thresholds[n]);
    if (out.trimsTail) {
      if (n == 0) threshold = 0;
    } else if (n == kLastPosition || (n == 0 && !alternate)) {
      threshold = 0;
    } else if (alternate) {
      threshold *= 2;
    }
    SetEntry(out, n, reciprocal, roundUpFrom, threshold);
  }
  return out;
}

}  // namespace

Quantizers MakeQuantizers(const Settings& settings, const Quantization& quantization,
                          QuantizerUse use) {
  Quantizers out{};
  for (size_t c = 0; c < quantization.componentCount; ++c) {
    const QuantTable& table = quantization.tables[quantization.components[c].quantTable];
    out.ofComponent[c] = MakeQuantizer(settings, quantization, table, use);
  }
  return out;
}

constinit const Quantizers kIdentityQuantizers = [] {
  Quantizers out{};
  for (Quantizer& quantizer : out.ofComponent) {
    for (int n = 0; n < kBlockSize; ++n) SetEntry(quantizer, n, kOne, kAboveHalf, 0);
  }
  return out;
}();

double TransformGain(int position) {
  // 1, then sqrt(2) x cos(k pi / 16).
  constexpr double kLineGain[kBlockSide] = {1.0, 1.387039845, 1.306562965, 1.175875602,
                                            1.0, 0.785694958, 0.5411961,   0.275899379};
  return kLineGain[position / kBlockSide] * kLineGain[position % kBlockSide] * 8;
}

}  // namespace GXJPEG::Impl::inline Encoding
