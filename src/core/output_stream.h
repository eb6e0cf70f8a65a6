#pragma once

#include "base/buffer.h"
#include "core/read_cache.h"
#include "quor/streams.h"

namespace QUOR::Impl {

// A callback's non-zero code is thrown unchanged, and a short write as eQUORErrorWriteFailed.
class OutputStream : public QUORBase {
 public:
  // With a cache size of 0 every write goes to the host.
  OutputStream(void* context, QUORWriteFunction write, uint64_t cacheSize)
      : context_(context), write_(write), cacheSize_(cacheSize) {}
  // Writes nothing.
  virtual ~OutputStream() = default;

  virtual void Write(const void* data, uint64_t count);
  void Write(ByteView bytes) { Write(bytes.data(), bytes.size()); }
  void WriteByte(uint8_t value) { Write(&value, 1); }
  void WriteU16LE(uint16_t value);
  void WriteU32LE(uint32_t value);

  // Every encoder calls this when its file is complete.
  void Flush();

 protected:
  void* Context() const { return context_; }
  void WritePending();

 private:
  void WriteThrough(const void* data, uint64_t count);

  void* context_;
  QUORWriteFunction write_;
  uint64_t cacheSize_;
  Buffer<uint8_t> cache_;
  uint64_t pending_ = 0;
};

// For encoders that read back and patch what they wrote. At most one of its two caches holds bytes.
class InputOutputStream final : public OutputStream {
 public:
  InputOutputStream(void* context, const QUORInputOutputStreamCallBacks& callbacks,
                    uint64_t cacheSize)
      : OutputStream(context, callbacks.write, cacheSize),
        callbacks_(callbacks),
        readCache_(cacheSize) {}

  using OutputStream::Write;
  void Write(const void* data, uint64_t count) override;
  uint64_t Read(void* buffer, uint64_t count);
  // Served from the bytes read ahead where it lands among them; otherwise it needs the host's
  // seek, and throws eQUORErrorNoSeekCallback without one.
  void Seek(int64_t offset, QUORSeekOrigin origin);
  // For an encoder whose file would be worthless without the patches.
  void RequireSeek() const { Require(callbacks_.seek != nullptr, eQUORErrorNoSeekCallback); }
  bool HasGetPosition() const { return callbacks_.getPosition != nullptr; }
  // For an encoder that goes back to what it wrote from its first byte on: refuses a host that
  // cannot seek or tell its position, before anything is written.
  InputOutputStream& RequireSeekAndTell() {
    RequireSeek();
    Require(HasGetPosition(), eQUORErrorNoPositionCallback);
    return *this;
  }
  uint64_t Tell();

 private:
  QUORInputOutputStreamCallBacks callbacks_;
  ReadCache readCache_;
};

}  // namespace QUOR::Impl
