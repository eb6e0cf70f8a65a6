/*
 * Turns rows of samples, held in eighths of a level, into rows of 8-bit channels. The constructor
 * settles one rule from the output format, the component count and the colour transform; Convert
 * applies it row by row and keeps no state in between. Where a vector rule applies, the kernel
 * passes over the entire row first, and the scalar rule then overwrites the pixels that no whole
 * group covers, so the input must stay intact until both are done. The rows handed back point into
 * the caller's scratch.
 */
#include "jpeg/decode/color_converter.h"

#include <algorithm>

#include "jpeg/exception.h"

namespace GXJPEG::Impl::inline Decoding {
namespace {

constexpr size_t kVectorGroup = 16;
// In eighths. The scalar rule takes exactly half a level down, the vector rule up.
constexpr int kScalarRounding = 3;
// With 12 eighths, a level and a half, the scalar rule gives (12 + 3) >> 3 = 1 and this one (12 +
// 4) >> 3 = 2.
constexpr int kVectorRounding = 4;

// The scalar rule's colours: samples times 16.16 factors, so a level is 2^19.
constexpr int kLevelBits = 19;
constexpr int32_t kBelowHalfLevel = (1 << (kLevelBits - 1)) - 1;

// The factors are 1.402, 0.34414, 0.71414 and 1.772.
std::array<int32_t, 3> ExactRgb(int32_t luma, int32_t cb, int32_t cr) {
  constexpr int32_t kGreenBias = -768;
  // Each chroma value within kNeutralChroma of zero counts as zero, so a nearly grey pixel gets
  // equal red and blue.
  const auto neutralize = [](int32_t chroma) {
    return std::abs(chroma) <= kNeutralChroma ? 0 : chroma;
  };
  // Puts black at 0: a luma 2040 above kMinSample is 255 levels, and 2040 * 65536 is 255 * 2^19.
  const int32_t y = (luma - kMinSample) * 65536;
  cb = neutralize(cb);
  cr = neutralize(cr);
  return {y + 91881 * cr, y - 22554 * cb - 46802 * cr + kGreenBias, y + 116130 * cb};
}

uint8_t ClampLevel(int32_t level) { return static_cast<uint8_t>(std::clamp(level, 0, 255)); }
uint8_t RoundExact(int32_t value) { return ClampLevel((value + kBelowHalfLevel) >> kLevelBits); }
uint8_t RoundSample(Sample value) {
  return ClampLevel((value - kMinSample + kScalarRounding) >> 3);
}

// Snaps the last level at either end to that end.
uint8_t SaturateExact(int32_t value) {
  // Below one full level the result is 0, so 0.9 gives 0 where RoundExact alone would give 1.
  if (value < 1 << kLevelBits) return 0;
  return value > 254 << kLevelBits ? 255 : RoundExact(value);
}

template <uint8_t (*Round)(int32_t)>
void YCbCrToRgb(SampleRows in, ChannelRows out, size_t first, size_t end) {
  for (size_t x = first; x < end; ++x) {
    const std::array<int32_t, 3> rgb = ExactRgb(in[0][x], in[1][x], in[2][x]);
    for (size_t c = 0; c < rgb.size(); ++c) out[c][x] = Round(rgb[c]);
  }
}

void Complement(const ChannelRows& rows, size_t count) {
  for (uint8_t* row : std::span(rows).first(3)) {
    for (size_t x = 0; x < count; ++x) row[x] = static_cast<uint8_t>(255 - row[x]);
  }
}

// Needs row 3 filled beforehand. Black of 255 leaves a colour as it is; the division truncates, so
// 200 * 128 / 255 gives 100.
void MultiplyByBlack(const ChannelRows& rows, size_t count) {
  const uint8_t* const black = rows[3];
  for (uint8_t* row : std::span(rows).first(3)) {
    for (size_t x = 0; x < count; ++x) row[x] = static_cast<uint8_t>(row[x] * black[x] / 255);
  }
}

// Calls scalar(first, end) for each stretch of the row that the vector rule does not cover.
template <class Scalar>
void ForEachRemainder(size_t count, size_t runWidth, Scalar scalar) {
  // Runs of whole groups leave no remainder between them, so the row counts as one run. This also
  // keeps a width of 0 from stalling the loop.
  if (runWidth % kVectorGroup == 0) runWidth = count;
  for (size_t first = 0; first < count; first += runWidth) {
    const size_t width = std::min(runWidth, count - first);
    // For 100 pixels in runs of 40, the calls are [32, 40), [72, 80) and [96, 100).
    scalar(first + width - width % kVectorGroup, first + width);
  }
}

}  // namespace

uint32_t CountChannels(GXJPEGColorFormat format, uint32_t componentCount) {
  const auto countIf = [](bool isPossible, uint32_t count) {
    Require(isPossible, eGXJPEGErrorInvalidArgument);
    return count;
  };
  switch (format) {
    case eGXJPEGColorGrey:
      return countIf(componentCount == 1 || componentCount == 3, 1);
    case eGXJPEGColorRGB:
      return countIf(componentCount != 2, 3);
    case eGXJPEGColorOpaqueRGB:
      return countIf(componentCount != 2, 4);
    case eGXJPEGColorUnconverted:
      return countIf(componentCount == 3, 3);
    case eGXJPEGColorCMYK:
      return countIf(componentCount == 4, 4);
    default:
      // Only the native format passes here; the automatic one throws, so it must be resolved
      // beforehand.
      return countIf(format == eGXJPEGColorNative, componentCount);
  }
}

// Members are set in the order of their declaration, so CountChannels has refused a bad pairing
// before SelectRule runs.
ColorConverter::ColorConverter(GXJPEGColorFormat format, uint32_t componentCount,
                               ColorTransform transform, const VectorRules& rules)
    : rules_(rules),
      channelCount_(CountChannels(format, componentCount)),
      inputCount_(format == eGXJPEGColorGrey ? 1 : componentCount),
      rule_(SelectRule(format, componentCount, transform)),
      addsOpaqueChannel_(format == eGXJPEGColorOpaqueRGB) {}

// Unless an APP14 segment says otherwise, three components are YCbCr and four are CMYK.
ColorConverter::Rule ColorConverter::SelectRule(GXJPEGColorFormat format, uint32_t componentCount,
                                                ColorTransform transform) {
  const bool isYcck = transform == ColorTransform::kYCbCr;
  if (format == eGXJPEGColorCMYK && isYcck) return Rule::kYcckToCmyk;
  if (format != eGXJPEGColorRGB && format != eGXJPEGColorOpaqueRGB) return Rule::kCopy;
  if (componentCount == 1) return Rule::kGreyToRgb;
  if (componentCount == 4) return isYcck ? Rule::kYcckToRgb : Rule::kCmykToRgb;
  return transform == ColorTransform::kNone ? Rule::kCopy : Rule::kYCbCrToRgb;
}

ChannelRows ColorConverter::Convert(const SampleRows& in, const ChannelRows& scratch,
                                    size_t count) const {
  const auto copyFrom = [&](uint32_t first) {
    for (uint32_t c = first; c < inputCount_; ++c) {
      kernels_.toLevels(in[c], scratch[c], count, kScalarRounding);
    }
  };
  ChannelRows out = scratch;
  switch (rule_) {
    case Rule::kCopy:
      copyFrom(0);
      break;
    case Rule::kGreyToRgb:
      ConvertGrey(in[0], out[0], count);
      out[1] = out[2] = out[0];
      break;
    case Rule::kYCbCrToRgb:
      ConvertYCbCr(in, out, count, rules_.forYCbCr);
      break;
    case Rule::kYcckToCmyk:
      ConvertYCbCr(in, out, count, rules_.forYcckToCmyk);
      Complement(out, count);
      // Black is copied after the complement, which touches only the first three rows.
      copyFrom(3);
      break;
    case Rule::kYcckToRgb:
      YCbCrToRgb<SaturateExact>(in, out, 0, count);
      Complement(out, count);
      copyFrom(3);
      MultiplyByBlack(out, count);
      break;
    case Rule::kCmykToRgb:
      copyFrom(0);
      MultiplyByBlack(out, count);
      break;
  }
  if (!addsOpaqueChannel_) return out;
  // Row 3 is free by now: any black in it has already been multiplied into the colours.
  std::fill_n(out[3], count, 255);
  return {out[3], out[0], out[1], out[2]};
}

void ColorConverter::ConvertYCbCr(const SampleRows& in, const ChannelRows& out, size_t count,
                                  bool hasVectorRule) const {
  const auto scalar = [&](size_t first, size_t end) {
    YCbCrToRgb<RoundExact>(in, out, first, end);
  };
  // Runs shorter than 16 pixels hold no whole group, so the scalar rule takes the entire row.
  if (!hasVectorRule || rules_.runWidth < kVectorGroup) return scalar(0, count);
  kernels_.yCbCrToRgb(in.data(), out.data(), count);
  ForEachRemainder(count, rules_.runWidth, scalar);
}

void ColorConverter::ConvertGrey(const Sample* in, uint8_t* out, size_t count) const {
  if (!rules_.forGreyToRgb) return kernels_.toLevels(in, out, count, kScalarRounding);
  kernels_.toLevels(in, out, count, kVectorRounding);
  ForEachRemainder(count, rules_.runWidth, [&](size_t first, size_t end) {
    std::transform(in + first, in + end, out + first, RoundSample);
  });
}

}  // namespace GXJPEG::Impl::inline Decoding
