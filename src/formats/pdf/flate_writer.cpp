/*
 * Deflates input through one fixed buffer and hands each piece of output to the document. All
 * Write calls feed the same zlib stream, which Finish must end.
 */
#include "formats/pdf/flate_writer.h"

namespace QUOR::Impl {
namespace {

constexpr int kLevel = 3;
constexpr size_t kOutputSize = 64 * 1024;

}  // namespace

FlateWriter::FlateWriter(PdfDocument& document)
    : document_(document), output_(kOutputSize), deflater_(kLevel) {}

void FlateWriter::Write(ByteView samples) {
  Require(samples.size() <= UINT32_MAX, eQUORErrorLimitExceeded);
  Deflate(samples, Deflater::Flush::kNone);
}

void FlateWriter::Finish() { Deflate({}, Deflater::Flush::kFinish); }

void FlateWriter::Deflate(ByteView input, Deflater::Flush flush) {
  for (bool done = false; !done;) {
    std::span<uint8_t> room = output_;
    // `room` shrinks from the front, so its start marks where the output ends.
    done = deflater_.Deflate(input, room, flush);
    document_.Write({output_.data(), room.data()});
  }
}

}  // namespace QUOR::Impl
