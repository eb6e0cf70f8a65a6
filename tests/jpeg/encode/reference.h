#pragma once

// The encoder's arithmetic in its plainest form, one sample and one coefficient at a time.

#include "engine_encoding.h"
#include "jpeg/encode/quantization.h"
#include "support/libjpeg_judge.h"

namespace QUOR::Test {

using Square = std::array<int, 64>;  // Row-major.

// What a file must hold. Only the sampling and the quantisers are taken from the file itself.
class ReferenceEncoder {
 public:
  struct Rules {
    bool alternate;
    bool tuned;
    bool clips;
    bool fromTheEnd;  // Clipping also trims a block's tail, unless the block is only sampled.
  };

  ReferenceEncoder(const Image& image, const EngineSettings& settings, ByteSpan file);

  const Libjpeg::Coefficients& Coded() const { return coded_; }

  // The block x across and y down in component c. `sampled` is for the fast transform's estimate.
  Square Transformed(uint32_t c, uint32_t x, uint32_t y, bool sampled = false) const;
  Libjpeg::Coefficients Coefficients() const;
  // The data of DHT, for a sequential file whose tables come from the image.
  ByteVector HuffmanSegment() const;

 private:
  Square Quantized(uint32_t c, uint32_t x, uint32_t y, bool sampled) const;

  const Image& image_;
  GXJPEGColorFormat format_;
  GXJPEG::Impl::Settings settings_;
  Libjpeg::Coefficients coded_;
  GXJPEG::Impl::Quantization tables_;
  Rules rules_;
  Libjpeg::Sampling mcu_;  // The largest factors.
};

}  // namespace QUOR::Test
