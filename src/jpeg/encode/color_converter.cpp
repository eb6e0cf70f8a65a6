/*
 * Copies a tile of pixels into one array per channel, pads it to whole MCUs, and hands out rows of
 * blocks for each component. A Convert call must come before Samples, since it sets the tile's
 * width, the rounding and the padding rule. Averaging waits until Samples asks for a subsampled
 * component, and its result is kept for the next component that wants the same.
 */
#include "jpeg/encode/color_converter.h"

#include <algorithm>
#include <cstring>

namespace GXJPEG::Impl::inline Encoding {
namespace {

constexpr uint32_t kColorChannels = 3;

bool HasColorTransform(GXJPEGColorFormat format) {
  return format != eGXJPEGColorGrey && format != eGXJPEGColorNative;
}

}  // namespace

void ColorConverter::ConvertBand(const Band& band, uint32_t firstMcu, uint32_t count) {
  Begin(count, false);
  Fetch(band, firstMcu * frame_.McuWidth(), columns_, 0);
}

void ColorConverter::ConvertSampledBand(const Band& band, uint32_t firstMcu, uint32_t count) {
  Begin(count, true);
  const uint32_t width = frame_.McuWidth();
  for (uint32_t i = 0; i < count; ++i) {
    // The chosen MCUs end up side by side in the tile: with MCUs 16 wide and firstMcu 0, the
    // fourth comes from image column 480 and goes to tile column 48.
    Fetch(band, (firstMcu + i * kSampleStep) * width, width, i * width);
  }
}

// Four components, and the sample of three, have their own rules for averages and the right edge.
void ColorConverter::Begin(uint32_t mcuCount, bool sampled) {
  columns_ = mcuCount * frame_.McuWidth();
  repeatsLastBlock_ = frame_.componentCount > (sampled ? 2 : 3);
  // Added to a sum of four before it is shifted by two: 2 rounds to nearest and 0 rounds down, so
  // a sum of 7 gives 2 or 1.
  averageBias_ = repeatsLastBlock_ && HasColorTransform(frame_.colorFormat) ? 0 : 2;
  std::ranges::fill(reductions_, Reduction{});
}

void ColorConverter::Fetch(const Band& band, uint32_t imageColumn, uint32_t columns,
                           uint32_t tileColumn) {
  const GXJPEGPlaneDescriptor& source = band.planes;
  const uint32_t rows = frame_.McuHeight();
  // In an image of 20 rows with MCUs of 16, MCU row 1 has 4 valid rows, and the last of them is
  // read again for the 12 below.
  const uint32_t validRows = std::min(rows, frame_.height - band.mcuRow * rows);
  const uint32_t available = frame_.width - imageColumn;
  // At least one column must be valid, because PadRow repeats the pixel before the gap.
  const uint32_t valid = std::min(columns, available);
  for (uint32_t y = 0; y < rows; ++y) {
    const int64_t offset =
        std::min(y, validRows - 1) * source.rowStride + int64_t{imageColumn} * source.columnStride;
    for (uint32_t c = 0; c < frame_.componentCount; ++c) {
      uint8_t* const row = full_.channels[c][y] + tileColumn;
      kernels_.gather(source.planes[c] + offset, source.columnStride, valid, available, row);
      if (valid < columns) PadRow(row, valid, columns);
    }
  }
}

void ColorConverter::PadRow(uint8_t* row, uint32_t valid, uint32_t columns) const {
  std::memset(row + valid, row[valid - 1], columns - valid);
  // With 16 columns of which 5 are valid, columns 5 to 15 first repeat pixel 4, then columns 8 to
  // 15 become a copy of 0 to 7.
  if (repeatsLastBlock_ && columns - valid >= kBlockSide) {
    std::memcpy(row + columns - kBlockSide, row + columns - 2 * kBlockSide, kBlockSide);
  }
}

// A direction that is not halved counts its one sample twice.
void ColorConverter::Reduce(uint32_t channel, uint32_t across, uint32_t down) {
  Reduction& done = reductions_[channel];
  // Cb and Cr both need all three channels, so with equal sampling the second finds them done.
  // Other factors overwrite the channel, and with it rows handed out earlier.
  if (done.across == across && done.down == down) return;
  done = {across, down};
  for (uint32_t y = 0; y < frame_.McuHeight() / down; ++y) {
    const uint8_t* const upper = full_.channels[channel][y * down];
    const uint8_t* const lower = full_.channels[channel][y * down + down - 1];
    uint8_t* const to = reduced_.channels[channel][y];
    if (across == 2) {
      kernels_.average(upper, lower, columns_ / 2, averageBias_, to);
    } else {
      std::transform(upper, upper + columns_, lower, to,
                     [bias = averageBias_](int a, int b) { return (2 * (a + b) + bias) >> 2; });
    }
  }
}

SampleRows ColorConverter::Samples(uint32_t component, uint32_t blockRow) {
  constexpr SampleRule kColorRules[] = {SampleRule::kY, SampleRule::kCb, SampleRule::kCr};
  // With eGXJPEGColorCMYK the three colour components are loaded inverted and the fourth as it is;
  // with eGXJPEGColorInvertedCMYK it is the other way round.
  const bool isColor = HasColorTransform(frame_.colorFormat) && component < kColorChannels;
  // Red, green and blue are what the inks leave, while black is coded as ink.
  SampleRows samples = {
      .rule = isColor ? kColorRules[component] : SampleRule::kLevelShift,
      .inverted = frame_.colorFormat == (isColor ? eGXJPEGColorCMYK : eGXJPEGColorInvertedCMYK)};

  const uint32_t across = frame_.ColumnsPerSample(component);
  const uint32_t down = frame_.RowsPerSample(component);
  const bool reduced = across * down > 1;
  for (uint32_t i = 0; i < (isColor ? kColorChannels : 1); ++i) {
    const uint32_t channel = isColor ? i : component;
    if (reduced) Reduce(channel, across, down);
    samples.channels[i] = (reduced ? reduced_ : full_).channels[channel][blockRow * kBlockSide];
  }
  return samples;
}

}  // namespace GXJPEG::Impl::inline Encoding
