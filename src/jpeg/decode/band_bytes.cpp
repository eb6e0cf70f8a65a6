/*
 * Gathers a run of restart intervals from the stream into one contiguous buffer, stuffing and
 * restart markers included, growing the buffer as needed and keeping its storage for the next run.
 */
#include "jpeg/decode/band_bytes.h"

#include <algorithm>

#include "jpeg/exception.h"

namespace GXJPEG::Impl::inline Decoding {
namespace {

constexpr size_t kInitialCapacity = 4096;

}  // namespace

bool JPEGBandByteBuffer::CollectBandBytes(JPEGStreamReader& stream, uint32_t first, uint32_t count,
                                          bool endsScan) {
  size_ = 0;
  for (uint32_t done = 0; done < count;) {
    if (!stream.Ensure(1)) return false;
    if (stream.Available()[0] != kMarkerPrefix) {
      Append(stream.TakePlainBytes());
      continue;
    }
    const std::optional<uint8_t> code = stream.PeekCode();
    if (code != 0) {
      // The scan's last interval has no restart marker after it, so whatever ends it stays unread
      // in the stream. With a count of 3, two markers are copied and the third stop breaks out.
      if (endsScan && done + 1 == count) break;
      if (!code || !IsRestart(*code)) return false;
      Require(code == RestartMarkerAfter(first + done++), eGXJPEGErrorBadMarkerSequence);
    }
    // Takes either a stuffed pair or a restart marker, both two bytes long.
    Append(stream.Take(2));
  }
  return true;
}

void JPEGBandByteBuffer::Append(ByteView bytes) {
  if (bytes.size() > storage_.size() - size_) {
    // Doubling the needed size keeps repeated appends cheap: 4000 bytes held plus 200 new ones
    // give 8400.
    Array<uint8_t> larger(std::max(2 * (size_ + bytes.size()), kInitialCapacity));
    std::ranges::copy(Bytes(), larger.data());
    storage_ = std::move(larger);
  }
  std::ranges::copy(bytes, storage_.data() + size_);
  size_ += bytes.size();
}

}  // namespace GXJPEG::Impl::inline Decoding
