#include "reference.h"

#include <algorithm>
#include <cmath>

#include "jpeg/encode/quantization.h"
#include "jpeg/encode/quantizer.h"

namespace QUOR::Test {
namespace {

using Line = std::array<int, 8>;
using Square = std::array<int, 64>;
using GXJPEG::Impl::kZigzag;

int Round(float product) { return static_cast<int>(std::lround(product)); }

int Convert(int component, int r, int g, int b) {
  if (component == 0) {
    return Round(r * 0.299f * 16 - 2048) + Round(g * 0.587f * 16) + Round(b * 0.114f * 16);
  }
  if (component == 1) return Round(r * -2.6992f) + Round(g * -5.3008f) + 8 * b;
  return 8 * r + Round(g * -6.6992f) + Round(b * -1.3008f);
}

struct Sampler {
  int Channel(uint32_t channel, uint32_t x, uint32_t y) const {
    const uint32_t lastColumn = image.size.width - 1;
    const bool inks = format == eGXJPEGColorCMYK || format == eGXJPEGColorInvertedCMYK;
    uint32_t sum = inks ? 0 : 2;
    for (uint32_t i = 0; i < 4; ++i) {
      uint32_t column = x * across + i % 2 * (across - 1);
      if (image.componentCount == 4 && column / 8 > lastColumn / 8) column -= 8;
      sum += image.At(std::min(column, lastColumn),
                      std::min(y * down + i / 2 * (down - 1), image.size.height - 1), channel);
    }
    return static_cast<int>(sum / 4);
  }

  int operator()(uint32_t c, uint32_t x, uint32_t y) const {
    if (format == eGXJPEGColorGrey || format == eGXJPEGColorNative || c == 3) {
      const int value = Channel(c, x, y);
      return 16 * (format == eGXJPEGColorInvertedCMYK ? 127 - value : value - 128);
    }
    const int flip = format == eGXJPEGColorCMYK ? 255 : 0;
    return Convert(c, Channel(0, x, y) ^ flip, Channel(1, x, y) ^ flip, Channel(2, x, y) ^ flip);
  }

  const Image& image;
  GXJPEGColorFormat format;
  uint32_t across;
  uint32_t down;
};

Line StandardLine(const Line& x, bool secondPass) {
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

Line AlternateLine(const Line& x, bool secondPass) {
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
  for (const bool rows : {false, true}) {
    for (int i = 0; i < 8; ++i) {
      Line line;
      for (int j = 0; j < 8; ++j) line[j] = block[rows ? 8 * i + j : 8 * j + i];
      line = alternate ? AlternateLine(line, rows) : StandardLine(line, rows);
      for (int j = 0; j < 8; ++j) block[rows ? 8 * i + j : 8 * j + i] = line[j];
    }
  }
}

struct Rules {
  bool alternate;
  bool tuned;
  bool clips;
  bool fromTheEnd;
};

int Quantize(int raw, int n, int quantizer, const Rules& rules) {
  const float step = static_cast<float>(GXJPEG::Impl::TransformGain(n)) * quantizer;
  const int product = raw * static_cast<int>(65536.0f / step + 0.5);
  if (!rules.alternate) return (product + 32767) >> 16;
  return n == 63 && !rules.tuned ? (product + 65535) >> 17 : ((product >> 16) + 1) >> 1;
}

void Clip(Square& block, const std::array<uint16_t, 64>& thresholds, const Rules& rules) {
  bool inTail = rules.fromTheEnd;
  for (int k = 63; k >= 0; --k) {
    const int n = kZigzag[k];
    const double gain =
        GXJPEG::Impl::TransformGain(n) / (rules.alternate && rules.fromTheEnd ? 1 : 2);
    int threshold = static_cast<int>(static_cast<float>(gain) * thresholds[n]);
    if (rules.alternate && !rules.fromTheEnd) threshold *= 2;
    inTail = inTail && k > 6 && block[n] < threshold && block[n] >= -threshold;
    const bool exempt = rules.fromTheEnd ? k == 0 : k == 63 || (k == 0 && !rules.alternate);
    if (inTail || (!exempt && std::abs(block[n]) < threshold)) block[n] = 0;
  }
}

}  // namespace

Libjpeg::Coefficients ReferenceCoefficients(const Image& image, const EngineSettings& settings,
                                            Libjpeg::Coefficients coded) {
  GXJPEG::Impl::Settings chosen(settings.parameters, eGXJPEGInputPixels);
  chosen.options.useClipping = settings.clipping;
  const auto tables = PrepareQuantization(chosen, EngineEncoding(settings).Describe(image));
  const uint32_t level = settings.parameters.qualityLevel;
  Rules rules = {.alternate = settings.alternate && !chosen.IsProgressive(),
                 .tuned = chosen.IsTuned(),
                 .clips = level == eGXJPEGQualityScaled || (settings.clipping && level < 12)};
  rules.fromTheEnd =
      chosen.parameters.method != eGXJPEGMethodSingleThread && !(rules.alternate && level == 11);

  uint32_t maxH = 1, maxV = 1;
  for (const Libjpeg::Component& component : coded.components) {
    maxH = std::max<uint32_t>(maxH, component.sampling.h);
    maxV = std::max<uint32_t>(maxV, component.sampling.v);
  }
  for (uint32_t c = 0; c < image.componentCount; ++c) {
    Libjpeg::Component& plane = coded.components.at(c);
    const Sampler sample = {image, settings.format, maxH / plane.sampling.h,
                            maxV / plane.sampling.v};
    for (uint32_t b = 0; b < plane.blocksAcross * plane.blocksDown; ++b) {
      Square block;
      for (uint32_t n = 0; n < 64; ++n) {
        block[n] =
            sample(c, b % plane.blocksAcross * 8 + n % 8, b / plane.blocksAcross * 8 + n / 8);
      }
      Transform(block, rules.alternate);
      if (rules.clips)
        Clip(block, tables.tables[tables.components[c].quantTable].thresholds, rules);
      for (int n = 0; n < 64; ++n) {
        plane.values[64 * b + n] =
            static_cast<int16_t>(Quantize(block[n], n, plane.quantizers[n], rules));
      }
    }
  }
  return coded;
}

}  // namespace QUOR::Test
