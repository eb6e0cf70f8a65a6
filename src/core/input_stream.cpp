#include "core/input_stream.h"

namespace QUOR::Impl {

uint64_t InputStream::Read(void* buffer, uint64_t count) {
  if (callbacks_.read == nullptr || positionLost_) return 0;
  return cache_.Read(buffer, count, [this](uint8_t* to, uint64_t wanted) {
    uint64_t got = 0;
    callbacks_.read(context_, to, wanted, &got);
    return got;
  });
}

void InputStream::ReadExact(void* buffer, uint64_t count, QUORError onShort) {
  Require(Read(buffer, count) == count, onShort);
}

Bytes InputStream::ReadUpTo(uint64_t count) {
  constexpr uint64_t kFirstPortion = 64 * 1024;
  Bytes bytes;
  while (bytes.size() < count) {
    const uint64_t held = bytes.size();
    const uint64_t wanted = std::min(count - held, std::max(held, kFirstPortion));
    bytes.reserve(held + wanted);
    bytes.resize(held + wanted);
    const uint64_t got = Read(&bytes[held], wanted);
    bytes.resize(held + got);
    if (got < wanted) break;
  }
  return bytes;
}

bool InputStream::Seek(int64_t offset, QUORSeekOrigin origin) {
  if (positionLost_ && origin == eQUORSeekFromCurrent) return false;
  if (cache_.Seek(offset, origin) || callbacks_.seek == nullptr) return true;
  positionLost_ = callbacks_.seek(context_, offset, origin) != eQUORErrorNone;
  return !positionLost_;
}

uint64_t InputStream::Tell() {
  Require(HasGetPosition(), eQUORErrorNoPositionCallback);
  uint64_t position = 0;
  callbacks_.getPosition(context_, &position);
  return position - cache_.Unread();
}

}  // namespace QUOR::Impl
