/*
 * Converts one stored row of a channel into one row of a component's samples. The caller fills
 * StoredRow() and calls Convert, which changes the depth, then applies palette, opacity and
 * inversion, and pads the rest. Both buffers are sized once and reused, so the returned view shows
 * the latest row only.
 */
#include "formats/lmc/lmc_sample_converter.h"

#include <algorithm>
#include <limits>

#include "base/byte_order.h"
#include "imaging/color_table.h"

namespace QUOR::Impl {
namespace {

template <class Sample>
void AdjustAlpha(std::span<uint8_t> samples, uint32_t opacity, bool inverted) {
  // XOR with all ones gives the maximum minus the value; with 0 it changes nothing. At 8 bits, 200
  // with opacity 128 scales to 100, and inverted becomes 155.
  const uint32_t inversion = inverted ? std::numeric_limits<Sample>::max() : 0;
  for (size_t i = 0; i + sizeof(Sample) <= samples.size(); i += sizeof(Sample)) {
    const uint32_t scaled = LoadBE<Sample>(&samples[i]) * opacity / 0xFF;
    StoreBE<Sample>(&samples[i], static_cast<Sample>(scaled ^ inversion));
  }
}

}  // namespace

LmcSampleConverter::LmcSampleConverter(const LmcPicture& picture, const LmcComponent& component,
                                       uint32_t storedDepth, uint32_t outputDepth)
    : component_(component),
      storedDepth_(storedDepth),
      outputDepth_(outputDepth),
      fillValue_(picture.fillValue),
      stored_(PixelLayout::Packed(picture.size, 1, storedDepth).rowBytes),
      samples_(PixelLayout::Packed(picture.size, 1, outputDepth).rowBytes) {}

ByteView LmcSampleConverter::Convert(size_t storedBytes) {
  const size_t sampleBytes = ChangeDepth(storedBytes);
  Adjust({samples_.data(), sampleBytes});
  // Comes after Adjust, so the fill value is neither looked up, scaled nor inverted.
  std::fill(samples_.begin() + sampleBytes, samples_.end(), fillValue_);
  return samples_;
}

// Answers with the bytes that it wrote. A stored bit is set for black.
size_t LmcSampleConverter::ChangeDepth(size_t storedBytes) {
  const uint8_t* const stored = stored_.data();
  uint8_t* const samples = samples_.data();
  size_t count = storedBytes;
  if (outputDepth_ == 1) {
    for (size_t i = 0; i < count; ++i) samples[i] = ~stored[i];
  } else if (storedDepth_ == 1) {
    // The last stored byte may hold padding bits: a row of 10 pixels has 2 bytes, but only 10 of
    // their 16 bits become samples.
    count = std::min(8 * storedBytes, samples_.size());
    UnpackSamples(stored, 1, samples, count);
    for (size_t i = 0; i < count; ++i) samples[i] = samples[i] != 0 ? 0 : 0xFF;
  } else if (storedDepth_ != outputDepth_) {
    // Keeps the high byte of each big-endian 16-bit sample.
    count = CeilDivide(storedBytes, 2);
    for (size_t i = 0; i < count; ++i) samples[i] = stored[2 * i];
  } else {
    std::copy_n(stored, count, samples);
  }
  return count;
}

void LmcSampleConverter::Adjust(std::span<uint8_t> samples) const {
  if (component_.lookup) {
    // The lookup goes first, since opacity and inversion act on colour values and not on indices.
    for (uint8_t& sample : samples) sample = (*component_.lookup)[sample];
  }
  if (component_.opacity == 0xFF && !component_.inverted) return;
  if (outputDepth_ == 8) AdjustAlpha<uint8_t>(samples, component_.opacity, component_.inverted);
  if (outputDepth_ == 16) AdjustAlpha<uint16_t>(samples, component_.opacity, component_.inverted);
}

}  // namespace QUOR::Impl
