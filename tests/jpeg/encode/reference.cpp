/*
 * Recalculates what the encoder should have written, with scalar arithmetic that rounds at the
 * same places. For each block, Sampler averages and converts pixels, Transform applies one of two
 * integer DCTs, Clip clears small coefficients and Quantize divides by a reciprocal. Coefficients
 * runs this over the blocks a decoder sees, while HuffmanSegment runs it over whole MCUs and
 * builds the optimal tables from the symbols. Sampling factors and quantisers come from the
 * encoded file, so the constructor must read that first, and the image must outlive the object.
 */
#include "reference.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "jpeg/encode/huffman_table.h"
#include "jpeg/encode/quantizer.h"

namespace QUOR::Test {
namespace {

using Line = std::array<int, 8>;
using namespace GXJPEG::Impl;

// Halves go away from zero, so -2.5 becomes -3.
int Round(float product) { return static_cast<int>(std::lround(product)); }

// Gives samples at 16 times their value, with luminance shifted by -128 * 16. Each product is
// rounded by itself, and rounding the sum instead could differ by one. White gives -828 + 2395 +
// 465 = 2032, which is 127 * 16, and component 1 gives -688 - 1352 + 2040 = 0.
int Convert(int component, int r, int g, int b) {
  if (component == 0) {
    return Round(r * 0.299f * 16 - 2048) + Round(g * 0.587f * 16) + Round(b * 0.114f * 16);
  }
  if (component == 1) return Round(r * -2.6992f) + Round(g * -5.3008f) + 8 * b;
  return 8 * r + Round(g * -6.6992f) + Round(b * -1.3008f);
}

struct Sampler {
  // Always averages four reads. With factors of 1 they hit the same pixel, with 2 x 2 they cover a
  // square, and with 2 x 1 they read each of two pixels twice.
  int Channel(uint32_t channel, uint32_t x, uint32_t y) const {
    const uint32_t lastColumn = image.size.width - 1;
    const bool inks = format == eGXJPEGColorCMYK || format == eGXJPEGColorInvertedCMYK;
    const bool repeatsLastBlock =
        image.componentCount == 4 || (sampled && image.componentCount == 3);
    // A bias of 2 rounds to nearest and 0 cuts off: pixels 10, 10, 11, 11 give 11 or 10. Without
    // subsampling both return the pixel itself.
    uint32_t sum = inks || (sampled && format == eGXJPEGColorRGB) ? 0 : 2;
    for (uint32_t i = 0; i < 4; ++i) {
      uint32_t column = x * across + i % 2 * (across - 1);
      // Padding repeats the last block instead of the last pixel. At a width of 21, column 25
      // reads column 17, while column 22, still in the last block, reads column 20. One step back
      // is enough as long as an MCU is at most two blocks wide.
      if (repeatsLastBlock && column / 8 > lastColumn / 8) column -= 8;
      sum += image.At(std::min(column, lastColumn),
                      std::min(y * down + i / 2 * (down - 1), image.size.height - 1), channel);
    }
    return static_cast<int>(sum / 4);
  }

  int operator()(uint32_t c, uint32_t x, uint32_t y) const {
    if (format == eGXJPEGColorGrey || format == eGXJPEGColorNative || c == 3) {
      const int value = Channel(c, x, y);
      // 127 - value is (255 - value) - 128, the inverted sample after the level shift.
      return 16 * (format == eGXJPEGColorInvertedCMYK ? 127 - value : value - 128);
    }
    // The exclusive or with 255 is 255 - value, so plain CMYK inks are turned into RGB before
    // conversion, while inverted ones already are. Pixels are averaged before they are converted,
    // not after.
    const int flip = format == eGXJPEGColorCMYK ? 255 : 0;
    return Convert(c, Channel(0, x, y) ^ flip, Channel(1, x, y) ^ flip, Channel(2, x, y) ^ flip);
  }

  const Image& image;
  GXJPEGColorFormat format;
  uint32_t across;
  uint32_t down;
  bool sampled;
};

// One pass of an 8-point DCT with 13-bit factors, such as 5793 = 0.7071 * 8192. Outputs keep a
// gain that differs by frequency, which Quantize divides out. The second pass also removes the
// factor 16 of the samples.
Line StandardLine(const Line& x, bool secondPass) {
  // Adding 4095 and not 4096 sends exact halves down. The 7 in the second pass does the same for
  // the division by 16.
  const auto descale = [](int value) { return (value + 4095) >> 13; };
  const int d07 = x[0] - x[7], d16 = x[1] - x[6], d25 = x[2] - x[5], d34 = x[3] - x[4];
  const int s07 = x[0] + x[7], s16 = x[1] + x[6], s25 = x[2] + x[5], s34 = x[3] + x[4];
  const int e0 = s07 + s34, e3 = s07 - s34, e1 = s16 + s25, e2 = s16 - s25;
  const int o0 = d34 + d25, o1 = d25 + d16, o2 = d16 + d07;
  const int z1 = descale((e2 + e3) * 5793), z5 = (o0 - o2) * 3135;
  const int z2 = o0 * 4433 + z5, z4 = o2 * 10703 + z5, z3 = o1 * 5793;
  Line out = {e0 + e1, d07 + descale(z3 + z4), e3 + z1, d07 - descale(z2 + z3),
              e0 - e1, d07 + descale(z2 - z3), e3 - z1, d07 + descale(z3 - z4)};
  for (int& value : out) value = secondPass ? (value + 7) >> 4 : value;
  return out;
}

// The same flow as StandardLine, but it divides by 4 after the first pass and by 2 within the
// second, so its results are twice as large: a flat block of 2032 gives 16256 instead of 8128.
// Halving before the sums loses low bits, so the order of the shifts matters.
Line AlternateLine(const Line& x, bool secondPass) {
  // Multiplies by a 16-bit fraction. Subtracting 19195 / 65536 = 0.2929 of a value leaves 0.7071
  // of it.
  const auto times = [](int value, int fraction) { return (value * fraction + 32768) >> 16; };
  const auto end = [&](int value) { return secondPass ? value : (value + 2) >> 2; };
  const int halve = secondPass;
  const int d07 = x[0] - x[7], d16 = x[1] - x[6], d25 = x[2] - x[5], d34 = x[3] - x[4];
  const int s07 = (x[0] + x[7]) >> halve, s16 = (x[1] + x[6]) >> halve;
  const int s25 = (x[2] + x[5]) >> halve, s34 = (x[3] + x[4]) >> halve;
  const int e0 = s07 + s34, e3 = s07 - s34, e1 = s16 + s25, w = s16 - s25 + e3;
  const int o0 = (d34 + d25) >> halve, o1 = (d25 + d16) >> halve, o2 = (d16 + d07) >> halve;
  const int z1 = w - times(w, 19195), z5 = times(o0 - o2, 25080), d = end(d07 >> halve);
  const int z2 = end(o0 - times(o0, 30068) + z5), z3 = end(o1 - times(o1, 19195));
  const int z4 = end(times(o2, 20091) + o2 + z5);
  return {end(e0 + e1), z4 + z3 + d, end(e3 + z1), d - z2 - z3,
          end(e0 - e1), z2 - z3 + d, end(e3 - z1), z3 - z4 + d};
}

void Transform(Square& block, bool alternate) {
  // Columns go first and rows second. The passes round differently, so exchanging them would
  // change results.
  for (const bool rows : {false, true}) {
    for (int i = 0; i < 8; ++i) {
      Line line;
      for (int j = 0; j < 8; ++j) line[j] = block[rows ? 8 * i + j : 8 * j + i];
      line = alternate ? AlternateLine(line, rows) : StandardLine(line, rows);
      for (int j = 0; j < 8; ++j) block[rows ? 8 * i + j : 8 * j + i] = line[j];
    }
  }
}

using Rules = ReferenceEncoder::Rules;

int Quantize(int raw, int n, int quantizer, const Rules& rules) {
  const float step = static_cast<float>(TransformGain(n)) * quantizer;
  // With a step of 16 the reciprocal is 4096. A raw 104, exactly 6.5 steps, gives 425984, and
  // adding 32767 leaves it just short of 7, so the result is 6.
  const int product = raw * static_cast<int>(65536.0f / step + 0.5);
  if (!rules.alternate) return (product + 32767) >> 16;
  // The extra bit of shift undoes the doubled output of the alternate transform. A raw 208 at step
  // 16 gives 13, which rounds up to 7, while the special case for the last coefficient gives 6.
  return n == 63 && !rules.tuned ? (product + 65535) >> 17 : ((product >> 16) + 1) >> 1;
}

void Clip(Square& block, const std::array<uint16_t, 64>& thresholds, const Rules& rules,
          bool sampled) {
  const bool fromTheEnd = rules.fromTheEnd && !sampled;
  bool inTail = fromTheEnd;
  for (int k = 63; k >= 0; --k) {
    const int n = kZigzag[k];
    // Half the gain sets the threshold at half a step for the standard transform. Thresholds of
    // the alternate one are doubled to match its larger output, after the cast, so that the
    // fraction is lost first.
    const double gain = TransformGain(n) / (rules.alternate && rules.fromTheEnd ? 1 : 2);
    int threshold = static_cast<int>(static_cast<float>(gain) * thresholds[n]);
    if (rules.alternate && !fromTheEnd) threshold *= 2;
    // The tail ends for good at the first coefficient outside the range, or at k = 6. The range is
    // lopsided: -threshold is cleared and +threshold is kept.
    inTail = inTail && k > 6 && block[n] < threshold && block[n] >= -threshold;
    const bool exempt = fromTheEnd ? k == 0 : k == 63 || (k == 0 && !rules.alternate);
    if (inTail || (!exempt && std::abs(block[n]) < threshold)) block[n] = 0;
  }
}

// Lists the symbols of one block. The predictor is carried from call to call, so blocks must come
// in coding order. A run of 35 zeros becomes two 0xF0 symbols and a run of 3, and trailing zeros
// become one 0x00.
void CountBlock(const Square& block, int& predictor, uint32_t table, SymbolCounts& counts) {
  const auto size = [](int value) { return uint32_t(std::bit_width(uint32_t(std::abs(value)))); };
  std::vector<Token> tokens = {MakeToken(table, size(block[0] - predictor))};
  predictor = block[0];
  uint32_t run = 0;
  for (int k = 1; k < 64; ++k) {
    if (block[kZigzag[k]] == 0) {
      ++run;
      continue;
    }
    tokens.insert(tokens.end(), run / 16, MakeToken(kFirstAcAlphabet + table, 0xF0));
    tokens.push_back(MakeToken(kFirstAcAlphabet + table, run % 16 * 16 + size(block[kZigzag[k]])));
    run = 0;
  }
  if (run > 0) tokens.push_back(MakeToken(kFirstAcAlphabet + table, 0x00));
  counts.Add(tokens);
}

}  // namespace

ReferenceEncoder::ReferenceEncoder(const Image& image, const EngineSettings& settings,
                                   ByteSpan file)
    : image_(image),
      format_(settings.format),
      settings_(settings.parameters, eGXJPEGInputPixels),
      coded_(Libjpeg::ReadCoefficients(file)) {
  // Must be set before PrepareQuantization, which is given these settings.
  settings_.options.useClipping = settings.clipping;
  tables_ = PrepareQuantization(settings_, EngineEncoding(settings).Describe(image));
  const uint32_t level = settings.parameters.qualityLevel;
  const bool alternate = settings.alternate && !settings_.IsProgressive();
  rules_ = {.alternate = alternate,
            .tuned = settings_.IsTuned(),
            .clips = level == eGXJPEGQualityScaled || (settings.clipping && level < 12),
            .fromTheEnd = settings_.parameters.method != eGXJPEGMethodSingleThread &&
                          !(alternate && level == 11)};
  // Sampler needs the largest factors to know how many pixels one sample of a smaller component
  // spans.
  for (const Libjpeg::Component& component : coded_.components) {
    mcu_ = {std::max(mcu_.h, component.sampling.h), std::max(mcu_.v, component.sampling.v)};
  }
}

Square ReferenceEncoder::Transformed(uint32_t c, uint32_t x, uint32_t y, bool sampled) const {
  const Libjpeg::Sampling& sampling = coded_.components.at(c).sampling;
  const Sampler sample = {image_, format_, uint32_t(mcu_.h / sampling.h),
                          uint32_t(mcu_.v / sampling.v), sampled};
  Square block;
  for (uint32_t n = 0; n < 64; ++n) block[n] = sample(c, 8 * x + n % 8, 8 * y + n / 8);
  Transform(block, rules_.alternate);
  return block;
}

Square ReferenceEncoder::Quantized(uint32_t c, uint32_t x, uint32_t y, bool sampled) const {
  Square block = Transformed(c, x, y, sampled);
  const auto& thresholds = tables_.tables[tables_.components[c].quantTable].thresholds;
  // Thresholds are measured against unquantised coefficients, so clipping has to come before the
  // division.
  if (rules_.clips) Clip(block, thresholds, rules_, sampled);
  const auto& quantizers = coded_.components[c].quantizers;
  for (int n = 0; n < 64; ++n) block[n] = Quantize(block[n], n, quantizers[n], rules_);
  return block;
}

Libjpeg::Coefficients ReferenceEncoder::Coefficients() const {
  // Starting from a copy makes everything but the values equal by construction, so a comparison
  // with Coded() tests the values alone.
  Libjpeg::Coefficients expected = coded_;
  for (uint32_t c = 0; c < image_.componentCount; ++c) {
    Libjpeg::Component& plane = expected.components.at(c);
    for (uint32_t b = 0; b < plane.blocksAcross * plane.blocksDown; ++b) {
      std::ranges::copy(Quantized(c, b % plane.blocksAcross, b / plane.blocksAcross, false),
                        &plane.values[64 * b]);
    }
  }
  return expected;
}

ByteVector ReferenceEncoder::HuffmanSegment() const {
  const bool sampled = settings_.parameters.method == eGXJPEGMethodFastTransform;
  SymbolCounts counts;
  // Blocks that were not sampled may hold symbols that were never counted, and these need codes
  // too.
  if (sampled) counts.AddEverySymbol();
  TablesInUse inUse;
  for (uint32_t c = 0; c < image_.componentCount; ++c) {
    const uint32_t table = settings_.parameters.mode == eGXJPEGModeExtended ? c : c > 0;
    inUse.set(table).set(kFirstAcAlphabet + table);
    const auto [h, v] = coded_.components[c].sampling;
    for (uint32_t y = 0; y * 8 * mcu_.v < coded_.height; ++y) {
      // Prediction starts afresh in each MCU row, as it does after a restart. When sampling, it
      // runs from one sampled MCU to the next.
      int predictor = 0;
      for (uint32_t x = 0; x * 8 * mcu_.h < coded_.width; x += sampled ? 10 : 1) {
        for (int b = 0; b < h * v; ++b) {
          // Coordinates may lie beyond the image, in blocks that only complete an MCU. Sampler
          // supplies pixels for them.
          CountBlock(Quantized(c, x * h + b % h, y * v + b / h, sampled), predictor, table, counts);
        }
      }
    }
  }

  const HuffmanTables tables = BuildOptimalTables(inUse, counts);
  ByteVector segment;
  for (uint32_t alphabet = 0; alphabet < tables.size(); ++alphabet) {
    if (!inUse[alphabet]) continue;
    // The table's class goes in the high four bits and its number in the low ones: alphabet 5
    // becomes 0x11, the second AC table.
    segment.push_back(static_cast<uint8_t>(alphabet / 4 * 16 + alphabet % 4));
    std::ranges::copy(tables[alphabet].codeCounts, std::back_inserter(segment));
    std::ranges::copy(tables[alphabet].Symbols(), std::back_inserter(segment));
  }
  return segment;
}

}  // namespace QUOR::Test
