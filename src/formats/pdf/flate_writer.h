#pragma once

#include "base/zlib_stream.h"
#include "formats/pdf/pdf_document.h"

namespace QUOR::Impl {

// Deflates an image's samples into its document.
class FlateWriter {
 public:
  explicit FlateWriter(PdfDocument& document);

  // Throws eQUORErrorLimitExceeded for 4 GiB or more at once.
  void Write(ByteView samples);
  void Finish();

 private:
  void Deflate(ByteView input, Deflater::Flush flush);

  PdfDocument& document_;
  Buffer<uint8_t> output_;
  Deflater deflater_;
};

}  // namespace QUOR::Impl
