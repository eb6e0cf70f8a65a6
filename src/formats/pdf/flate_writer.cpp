#include "formats/pdf/flate_writer.h"

namespace QUOR::Impl {
namespace {

constexpr int kLevel = 3;
constexpr uInt kOutputSize = 64 * 1024;

}  // namespace

FlateWriter::FlateWriter(PdfDocument& document) : document_(document), output_(kOutputSize) {
  Require(deflateInit(&zlib_, kLevel) == Z_OK, eQUORErrorFailed);
}

void FlateWriter::Write(ByteView samples) {
  zlib_.next_in = const_cast<uint8_t*>(samples.data());
  zlib_.avail_in = CheckedCast<uInt>(samples.size(), eQUORErrorLimitExceeded);
  while (zlib_.avail_in != 0) Deflate(Z_NO_FLUSH);
}

void FlateWriter::Finish() {
  while (Deflate(Z_FINISH) != Z_STREAM_END) {
  }
}

int FlateWriter::Deflate(int flush) {
  zlib_.next_out = output_.data();
  zlib_.avail_out = kOutputSize;
  const int status = deflate(&zlib_, flush);
  Require(status == Z_OK || status == Z_STREAM_END, eQUORErrorInvalidValue);
  document_.Write({output_.data(), zlib_.next_out});
  return status;
}

}  // namespace QUOR::Impl
