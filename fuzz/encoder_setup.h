#pragma once

#include <memory>

#include "material.h"
#include "support/encoding.h"

namespace QUOR::Fuzz {

// An encoder with the options that the choices pick, and what its host must remember of them.
class EncoderSetup {
 public:
  // Throws CallFailed if the encoder is refused.
  EncoderSetup(QUORFormatCode format, Choices& choices, const Material& material);

  operator Encoder*() const { return *encoding_; }
  const ByteVector& File() const { return file_.written; }
  void Close() { encoding_.reset(); }

  bool takesPlanes = false;        // JPEG
  bool takesFrames = false;        // WebP
  bool takesCoefficients = false;  // TIFF
  bool skipsPixels = false;        // TIFF

 private:
  template <class Options, class Stream>
  void Create(QUORError (*createOptions)(LibraryInstance*, Options**), void (*destroy)(Options*),
              QUORError (*createEncoder)(LibraryInstance*, Stream*, Options*, Encoder**));

  void Configure(JpegEncodeOptions* options);
  void Configure(PngEncodeOptions* options);
  void Configure(TiffEncodeOptions* options);
  void Configure(WebPEncodeOptions* options);
  void Configure(AVIFEncodeOptions* options);
  void Configure(JXREncodeOptions* options);
  void Configure(RawEncodeOptions* options);
  void Configure(void* /*options*/) {}

  Choices& choices_;
  const Material& material_;
  std::vector<QUORDimension> layerSizes_;
  Test::MemoryStream file_;
  std::unique_ptr<Test::Encoding> encoding_;
};

}  // namespace QUOR::Fuzz
