#pragma once

#include <zlib.h>

#include "formats/pdf/pdf_document.h"

namespace QUOR::Impl {

// Deflates an image's samples into its document.
class FlateWriter {
 public:
  explicit FlateWriter(PdfDocument& document);
  FlateWriter(const FlateWriter&) = delete;
  FlateWriter& operator=(const FlateWriter&) = delete;
  ~FlateWriter() { deflateEnd(&zlib_); }

  // Throws eQUORErrorLimitExceeded for 4 GiB or more at once.
  void Write(ByteView samples);
  void Finish();

 private:
  int Deflate(int flush);

  PdfDocument& document_;
  Buffer<uint8_t> output_;
  z_stream zlib_{};
};

}  // namespace QUOR::Impl
