/*
 * Moves encoded bytes towards the caller's write callback in two stages. JPEGOutputByteStream
 * packs tokens into growing memory and carries unfinished bits from call to call; AppendToParent
 * then hands its bytes to a JPEGOutputStream, which gathers small blocks in a fixed buffer. Bits
 * must be flushed before the last append, and Finish must end the stream.
 */
#include "jpeg/encode/output_stream.h"

#include <algorithm>

#include "jpeg/exception.h"

namespace GXJPEG::Impl::inline Encoding {
namespace {

constexpr size_t kStagingBytes = 65536;

}  // namespace

JPEGOutputStream::JPEGOutputStream(const GXJPEGOutputCallbacks& callbacks)
    : callbacks_(callbacks), buffer_(kStagingBytes) {
  Require(callbacks.write != nullptr, eGXJPEGErrorInvalidArgument);
}

void JPEGOutputStream::WriteBlock(std::span<const uint8_t> bytes) {
  if (bytes.size() > buffer_.size() - fill_) FlushBuffer();
  // The buffer has just been flushed here, so sending a large block directly keeps the bytes in
  // order.
  if (bytes.size() > buffer_.size()) return Send(bytes);
  std::ranges::copy(bytes, buffer_.data() + fill_);
  fill_ += bytes.size();
}

void JPEGOutputStream::Finish() {
  FlushBuffer();
  if (callbacks_.flush != nullptr) callbacks_.flush(callbacks_.context);
}

void JPEGOutputStream::FlushBuffer() {
  if (fill_ > 0) Send({buffer_.data(), std::exchange(fill_, 0)});
}

// The largest block is one MCU row, some tens of megabytes at the very worst.
void JPEGOutputStream::Send(std::span<const uint8_t> bytes) const {
  const auto count = static_cast<uint32_t>(bytes.size());
  Require(callbacks_.write(callbacks_.context, bytes.data(), count, nullptr),
          eGXJPEGErrorWriteFailed);
}

void JPEGOutputByteStream::PutTokens(std::span<const Token> tokens, const CodeBook& codes,
                                     const Kernels& kernels) {
  while (!tokens.empty()) {
    const size_t count = std::min(tokens.size(), kMaxTokensPerPut);
    // Stuffing may double the bytes.
    uint8_t* const out = Reserve(2 * count * kMaxBytesPerToken + kVectorSlack);
    used_ += kernels.putTokens(tokens.data(), count, codes.data(), pending_, out) - out;
    tokens = tokens.subspan(count);
  }
}

void JPEGOutputByteStream::FlushBits() {
  if (pending_.count == 0) return;
  uint8_t* const out = Reserve(2);
  // The bits 101 become 101 followed by five ones, 0xBF. If the result is 0xFF, the zero after it
  // is kept as stuffing, so that it can't be read as a marker.
  out[0] = static_cast<uint8_t>(pending_.bits << (8 - pending_.count) | 0xFFu >> pending_.count);
  out[1] = 0;
  used_ += out[0] == kMarkerPrefix ? 2 : 1;
  pending_ = {};
}

void JPEGOutputByteStream::WriteRestartMarker(uint32_t mcuRow) {
  // A marker must start on a byte boundary.
  FlushBits();
  uint8_t* const out = Reserve(2);
  out[0] = kMarkerPrefix;
  out[1] = RestartMarkerAfter(mcuRow);
  used_ += 2;
}

void JPEGOutputByteStream::AppendToParent(JPEGOutputStream& parent) {
  parent.WriteBlock({memory_.data(), std::exchange(used_, 0)});
}

// Growing moves the memory, so earlier pointers into it become invalid. The caller advances used_
// by what it really wrote.
uint8_t* JPEGOutputByteStream::Reserve(size_t count) {
  if (count > memory_.size() - used_) {
    Array<uint8_t> larger(2 * (used_ + count));
    std::copy_n(memory_.data(), used_, larger.data());
    memory_ = std::move(larger);
  }
  return memory_.data() + used_;
}

}  // namespace GXJPEG::Impl::inline Encoding
