#include "core/input_stream.h"

namespace QUOR::Impl {

InputStream::InputStream(void* context, const QUORInputStreamCallBacks& callbacks,
                         uint64_t cacheSize)
    : context_(context), callbacks_(callbacks), cache_(cacheSize) {
  // A host that cannot seek is where its data begins. One that can is somewhere we learn only from
  // its first seek from the start.
  if (!HasSeek()) hostPosition_ = 0;
}

uint64_t InputStream::Read(void* buffer, uint64_t count) {
  if (callbacks_.read == nullptr) return 0;
  Require(!positionLost_, eQUORErrorReadFailed);
  return cache_.Read(buffer, count, [this](uint8_t* to, uint64_t wanted) {
    uint64_t got = 0;
    Require(callbacks_.read(context_, to, wanted, &got) == eQUORErrorNone, eQUORErrorReadFailed);
    got = std::min(got, wanted);
    if (hostPosition_) *hostPosition_ += got;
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
  if (positionLost_ && origin == eQUORSeekFromCurrent) ThrowQUORError(eQUORErrorReadFailed);
  if (origin == eQUORSeekFromStart && hostPosition_) {
    // Where the held bytes begin, and then where the target lies among them.
    const uint64_t heldStart = *hostPosition_ - cache_.Held();
    const uint64_t target = static_cast<uint64_t>(offset);
    if (target >= heldStart && cache_.MoveTo(target - heldStart)) return true;
    if (!HasSeek()) {
      // Made relative, to be served by reading on if it lies ahead.
      offset = static_cast<int64_t>(target - (heldStart + cache_.Held() - cache_.Unread()));
      origin = eQUORSeekFromCurrent;
    }
  }
  if (cache_.Seek(offset, origin)) return true;
  if (!HasSeek()) {
    Require(origin == eQUORSeekFromCurrent && offset >= 0, eQUORErrorNoSeekCallback);
    ReadOn(static_cast<uint64_t>(offset));
    return true;
  }
  positionLost_ = callbacks_.seek(context_, offset, origin) != eQUORErrorNone;
  if (positionLost_) hostPosition_.reset();
  Require(!positionLost_, eQUORErrorReadFailed);
  if (origin == eQUORSeekFromStart) {
    hostPosition_ = static_cast<uint64_t>(offset);
  } else if (origin == eQUORSeekFromEnd) {
    hostPosition_.reset();
  } else if (hostPosition_) {
    *hostPosition_ += static_cast<uint64_t>(offset);
  }
  return true;
}

// What a host that cannot seek forward does instead. Beyond the end of its data the host stays
// there, as a file would after such a seek, and reads deliver nothing.
void InputStream::ReadOn(uint64_t count) {
  constexpr uint64_t kPortion = 4096;
  std::array<uint8_t, kPortion> discarded;
  while (count != 0) {
    const uint64_t wanted = std::min(count, kPortion);
    const uint64_t got = Read(discarded.data(), wanted);
    if (got < wanted) return;
    count -= got;
  }
}

uint64_t InputStream::Tell() {
  Require(HasGetPosition(), eQUORErrorNoPositionCallback);
  uint64_t position = 0;
  Require(callbacks_.getPosition(context_, &position) == eQUORErrorNone, eQUORErrorReadFailed);
  return position - cache_.Unread();
}

}  // namespace QUOR::Impl
