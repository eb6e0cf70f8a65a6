/*
 * Gathers small writes in a cache and passes large ones straight to the host. The stream that also
 * reads shares one host position between this cache and a read cache, so it empties one before it
 * uses the other: reads, seeks and position queries first send pending bytes, and writes drop what
 * was read.
 */
#include "core/output_stream.h"

#include <cstring>

namespace QUOR::Impl {

void OutputStream::Write(const void* data, uint64_t count) {
  if (count == 0) return;
  // With a cache of 100 bytes and 60 pending, 39 more are added, while 40 send the 60 first. The
  // cache thus never fills completely, and bytes that bypass it stay in order.
  if (count >= cacheSize_ - pending_) WritePending();
  if (count >= cacheSize_) return WriteThrough(data, count);

  if (cache_.empty()) cache_ = Buffer<uint8_t>(cacheSize_);
  std::memcpy(&cache_[pending_], data, count);
  pending_ += count;
}

void OutputStream::WriteU16LE(uint16_t value) {
  WriteByte(static_cast<uint8_t>(value));
  WriteByte(static_cast<uint8_t>(value >> 8));
}

void OutputStream::WriteU32LE(uint32_t value) {
  WriteU16LE(static_cast<uint16_t>(value));
  WriteU16LE(static_cast<uint16_t>(value >> 16));
}

void OutputStream::Flush() {
  WritePending();
  // Frees the memory too; the next small write allocates it again.
  cache_ = {};
}

void OutputStream::WritePending() {
  if (pending_ != 0) WriteThrough(cache_.data(), pending_);
  pending_ = 0;
}

void OutputStream::WriteThrough(const void* data, uint64_t count) {
  uint64_t written = 0;
  if (write_ != nullptr) ThrowIfError(write_(context_, data, count, &written));
  // A short write counts as a failure, and so does a missing callback, which leaves `written` at
  // 0.
  Require(written == count, eQUORErrorWriteFailed);
}

void InputOutputStream::Write(const void* data, uint64_t count) {
  if (count == 0) return;
  if (readCache_.Unread() != 0) {
    // The host has run ahead of us: take it back to where this write belongs.
    Require(callbacks_.getPosition != nullptr, eQUORErrorNoPositionCallback);
    RequireSeek();
    // If the host is at 130 with 30 bytes unread, this goes back to 100.
    Seek(static_cast<int64_t>(Tell()), eQUORSeekFromStart);
  }
  // What was read may be written over, so no later seek may land on the copy.
  readCache_.Drop();
  OutputStream::Write(data, count);
}

uint64_t InputOutputStream::Read(void* buffer, uint64_t count) {
  WritePending();
  if (callbacks_.read == nullptr) return 0;
  return readCache_.Read(buffer, count, [this](uint8_t* to, uint64_t wanted) {
    uint64_t got = 0;
    ThrowIfError(callbacks_.read(Context(), to, wanted, &got));
    return got;
  });
}

void InputOutputStream::Seek(int64_t offset, QUORSeekOrigin origin) {
  // Pending bytes belong at the old position, so they go out before the move.
  WritePending();
  if (readCache_.Seek(offset, origin)) return;
  RequireSeek();
  ThrowIfError(callbacks_.seek(Context(), offset, origin));
}

uint64_t InputOutputStream::Tell() {
  WritePending();
  Require(callbacks_.getPosition != nullptr, eQUORErrorNoPositionCallback);
  uint64_t position = 0;
  ThrowIfError(callbacks_.getPosition(Context(), &position));
  return position - readCache_.Unread();
}

}  // namespace QUOR::Impl
