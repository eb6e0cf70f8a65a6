#pragma once

#include "jpeg/decode/stream_reader.h"

namespace GXJPEG::Impl::inline Decoding {

// The entropy-coded data of one MCU row, markers included, copied out for a task to decode.
class JPEGBandByteBuffer {
 public:
  // Copies `count` restart intervals, of which the first is the scan's `first`, and throws if their
  // markers are out of sequence. False if the data ends sooner.
  bool CollectBandBytes(JPEGStreamReader& stream, uint32_t first, uint32_t count, bool endsScan);

  ByteView Bytes() const { return {storage_.data(), size_}; }

 private:
  void Append(ByteView bytes);

  Array<uint8_t> storage_;
  size_t size_ = 0;
};

}  // namespace GXJPEG::Impl::inline Decoding
