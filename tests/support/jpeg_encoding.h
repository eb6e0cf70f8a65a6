#pragma once

#include <optional>

#include "support/encoding.h"
#include "support/libjpeg_judge.h"

namespace QUOR::Test {

struct JpegSettings {
  uint32_t level = eQUORJpegQualityDefault;
  uint32_t method = eQUORJpegMethodDefault;
  uint32_t mode = eQUORJpegModeDefault;
  bool clipping = false;
  uint32_t packing = eQUORPackingInterleaved;
  std::optional<uint8_t> vx;
  std::optional<uint8_t> post4Net;
  std::optional<QUORJpegQuantization> custom;
};

Handle<JpegEncodeOptions> MakeJpegOptions(const JpegSettings& settings);

struct JpegEncoding : Encoding {
  explicit JpegEncoding(const JpegSettings& settings = {}, MemoryStream* file = nullptr)
      : Encoding(QUORLibCreateEncoderForJPEG, MakeJpegOptions(settings).get(), file) {}
};

// Grey, RGB or CMYK, by the number of components.
QUORColorSpace JpegColorSpaceOf(const Image& image);

ByteVector EncodeJpeg(const Image& image, const JpegSettings& settings = {},
                      MemoryStream* file = nullptr);

// The tables and sampling that libjpeg-turbo uses for RGB with these options.
QUORJpegQuantization LibjpegQuantization(const Libjpeg::WriteOptions& options);

// What libjpeg-turbo makes of one of our files: grey, RGB, or the planes of YCCK.
Image ReadWithLibjpeg(ByteSpan file);

}  // namespace QUOR::Test
