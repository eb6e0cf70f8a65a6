/*
 * Keeps the host's encoding choices and turns them into the engine's parameters when an encoder is
 * made. Choosing a level or a scale drops custom tables through SelectScale, whereas custom tables
 * leave the scale and level in place and merely outrank them. MakeParameters starts from the
 * engine's defaults and overrides what the host chose, so a number that it does not accept either
 * falls back to the default or throws there.
 */
#include "formats/jpeg/jpeg_encode_options.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace QUOR::Impl {
namespace {

// The factor for the engine's base tables at each level of the two scales.
constexpr float kVXFactors[] = {1.5f, 1.3f,  1.0f,  0.76f,  0.5f,  0.65f,
                                0.4f, 0.25f, 0.15f, 0.075f, 0.025f};
// clang-format off
constexpr float kPost4NetFactors[] = {
    2.4f,   2.31f,   2.21f,  2.12f,   2.02f,  1.93f,   1.84f,  1.74f,   1.65f,  1.55f,
    1.46f,  1.44f,   1.43f,  1.41f,   1.4f,   1.38f,   1.36f,  1.35f,   1.33f,  1.32f,
    1.3f,   1.27f,   1.24f,  1.21f,   1.18f,  1.15f,   1.12f,  1.09f,   1.06f,  1.03f,
    1.0f,   0.98f,   0.95f,  0.93f,   0.9f,   0.88f,   0.86f,  0.83f,   0.81f,  0.78f,
    0.76f,  0.73f,   0.7f,   0.68f,   0.66f,  0.63f,   0.6f,   0.57f,   0.55f,  0.53f,
    0.5f,   0.49f,   0.48f,  0.47f,   0.46f,  0.45f,   0.44f,  0.43f,   0.42f,  0.41f,
    0.4f,   0.385f,  0.37f,  0.355f,  0.34f,  0.325f,  0.31f,  0.285f,  0.27f,  0.265f,
    0.25f,  0.24f,   0.23f,  0.22f,   0.21f,  0.2f,    0.19f,  0.18f,   0.17f,  0.16f,
    0.15f,  0.1425f, 0.135f, 0.1275f, 0.12f,  0.1125f, 0.105f, 0.0975f, 0.09f,  0.0825f,
    0.075f, 0.07f,   0.065f, 0.06f,   0.055f, 0.05f,   0.045f, 0.04f,   0.035f, 0.03f,
    0.025f};
// clang-format on

// The base quality caps the quantisers. It is a little higher at the first levels of a scale.
constexpr uint16_t kUsualBaseQuality = 85;
constexpr uint8_t kFirstVXBases[] = {94, 90};
constexpr uint8_t kFirstPost4NetBases[] = {95, 95, 94, 94, 93, 93, 92, 92, 91, 91,
                                           90, 90, 89, 89, 89, 89, 88, 88, 88, 87,
                                           87, 87, 87, 86, 86, 86, 86, 86, 86, 86};

// Looks up one level of a scale. VX level 1 has the factor 1.3, which still takes the coarse
// tables, doubled sampling and a cap of 90. Level 6 has 0.4, which gives the usual tables,
// sampling of 1 and the usual cap of 85, as firstBases covers only the first levels.
GXJPEGScaleInfo MakeScaleInfo(std::span<const float> factors, std::span<const uint8_t> firstBases,
                              uint8_t level) {
  // For the Post4Net scale this is the only check of the level; its table has 101 entries, so 0 to
  // 100 pass.
  Require(level < factors.size(), eQUORErrorInvalidArgument);
  const float factor = factors[level];
  constexpr uint32_t kCoarseBaseTables = 0b01'0010;
  // Sampling of 2 for the first and fourth components leaves the middle two at half resolution
  // each way. On the Post4Net scale, level 50 is the last to do so.
  const uint8_t sampling = factor >= 0.5f ? 2 : 1;
  return {
      .scale = factor,
      .pullFactor = 0.75f,
      .tableVariant = factor >= 1.3f ? kCoarseBaseTables : 0,
      .maxQuantizer = level < firstBases.size() ? uint16_t{firstBases[level]} : kUsualBaseQuality,
      .horizontalSampling = {sampling, 1, 1, sampling},
      .verticalSampling = {sampling, 1, 1, sampling}};
}

// Takes only as many entries as the block says that it has.
void CopyCustomBlock(const GXJPEGQuantizationInfo& from, GXJPEGQuantizationInfo& to) {
  // The count comes from the host's block, so it is capped at the size of the arrays. Entries
  // beyond it keep what the engine's initialisation put there.
  to.componentCount = std::min<uint8_t>(from.componentCount, std::size(from.tables));
  for (size_t c = 0; c < to.componentCount; ++c) {
    std::ranges::copy(from.tables[c], to.tables[c]);
    to.horizontalSampling[c] = from.horizontalSampling[c];
    to.verticalSampling[c] = from.verticalSampling[c];
    to.tableSelector[c] = from.tableSelector[c];
  }
}

}  // namespace

void JpegEncodeOptions::SetQualityLevel(uint32_t level) {
  qualityLevel_ = level;
  SelectScale(Scale::kNone, 0);
}

void JpegEncodeOptions::SetCustomQuality(const void* block) {
  static_assert(sizeof(GXJPEGQuantizationInfo) == sizeof(QUORJpegQuantization));
  // Copied as bytes, since the block is the host's own type of equal size. It must point to a
  // whole block, which need not outlive the call.
  std::memcpy(&custom_.emplace(), block, sizeof(GXJPEGQuantizationInfo));
}

void JpegEncodeOptions::SetVXQuality(uint8_t level) {
  Require(level < std::size(kVXFactors), eQUORErrorInvalidArgument);
  SelectScale(Scale::kVX, level);
}

// The level is checked only when parameters are made, unlike that of the VX scale.
void JpegEncodeOptions::SetPost4NetQuality(uint8_t level) { SelectScale(Scale::kPost4Net, level); }

void JpegEncodeOptions::SelectScale(Scale scale, uint8_t level) {
  custom_.reset();
  scale_ = scale;
  scaleLevel_ = level;
}

GXJPEGEncodeParameters JpegEncodeOptions::MakeParameters() const {
  GXJPEGEncodeParameters parameters;
  CheckJpegStatus(GXJPEGEncoderInitParameters(&parameters));
  // An unknown method or mode is no error: the engine's default stays.
  if (method_ <= eQUORJpegMethodBandTasks) parameters.method = GXJPEGEncodeMethod{method_};
  if (mode_ <= eQUORJpegModeProgressiveRefinedTwice) parameters.mode = GXJPEGEncodeMode{mode_};

  const bool tuned =
      qualityLevel_ >= eQUORJpegQualityTunedLow && qualityLevel_ <= eQUORJpegQualityTunedHigh;
  // Checked before the choice below, so a tuned level with another method fails even where custom
  // tables or a scale would win.
  Require(!tuned || method_ == eQUORJpegMethodSingleThread, eQUORErrorNotSupported);
  if (custom_) {
    parameters.qualityLevel = eGXJPEGQualityCustom;
    CopyCustomBlock(*custom_, parameters.custom);
  } else if (scale_ != Scale::kNone) {
    parameters.qualityLevel = eGXJPEGQualityScaled;
    parameters.scaled = scale_ == Scale::kVX
                            ? MakeScaleInfo(kVXFactors, kFirstVXBases, scaleLevel_)
                            : MakeScaleInfo(kPost4NetFactors, kFirstPost4NetBases, scaleLevel_);
  } else if (tuned || qualityLevel_ <= eQUORJpegQualityFinest) {
    // Any other level leaves the engine's default quality.
    parameters.qualityLevel = GXJPEGQualityLevel{qualityLevel_};
  }
  return parameters;
}

}  // namespace QUOR::Impl
