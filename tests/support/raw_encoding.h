#pragma once

#include "support/encoding.h"

namespace QUOR::Test {

struct RawSettings {
  uint32_t method = eQUORResamplingNone;
  QUORDimension size;
  uint32_t transparency = eQUORTransparencyNone;
  uint32_t blur = eQUORBlurNone;
  float sigma = 0;
};

// What the RAW encoder writes. `file` is for a caller who wants to prepare the stream.
inline ByteVector EncodeRaw(const Image& image, const RawSettings& settings = {},
                            MemoryStream* file = nullptr) {
  const auto options = Make(QUORLibCreateRawEncodeOptions, QUORLibDestroyRawEncodeOptions);
  Check(QUORRawEncodeOptionsSetBlurMethod(options.get(), settings.blur, settings.sigma));
  Encoding raw(QUORLibCreateEncoderForRAW, options.get(), file);
  raw.Describe(image);
  Check(QUOREncoderSetTransparencyType(raw, settings.transparency));
  Check(QUOREncoderSetImageResampling(raw, settings.method, settings.size));
  raw.Write(image);
  return raw.Close();
}

}  // namespace QUOR::Test
