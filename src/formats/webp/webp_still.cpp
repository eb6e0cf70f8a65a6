#include "formats/webp/webp_still.h"

#include <algorithm>

namespace QUOR::Impl {
namespace {

constexpr size_t kPortionSize = 51200;

QUORError MapWebPStatus(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
      return eQUORErrorInsufficientMemory;
    case VP8_STATUS_INVALID_PARAM:
      return eQUORErrorInvalidArgument;
    case VP8_STATUS_BITSTREAM_ERROR:
      return eQUORErrorReadFailed;
    case VP8_STATUS_NOT_ENOUGH_DATA:
      return eQUORErrorEndOfData;
    default:
      return eQUORErrorFailed;
  }
}

}  // namespace

WebPStill::WebPStill(ByteView file, const PixelLayout& layout, uint8_t* pixels)
    : file_(file),
      height_(layout.size.height),
      decoder_(WebPINewRGB(layout.componentCount == 3 ? MODE_RGB : MODE_RGBA, pixels,
                           layout.TotalBytes(), static_cast<int>(layout.rowBytes))) {
  Require(decoder_ != nullptr, eQUORErrorInsufficientMemory);
}

void WebPStill::DecodeUpTo(uint32_t rowCount) {
  const bool toTheEnd = rowCount == height_;
  const auto isDone = [&] {
    return DecodedRows() >= rowCount && (!toTheEnd || status_ == VP8_STATUS_OK);
  };
  while (!isDone()) {
    Require(status_ == VP8_STATUS_SUSPENDED && bytesFed_ < file_.size(), MapWebPStatus(status_));
    bytesFed_ = toTheEnd ? file_.size() : std::min(bytesFed_ + kPortionSize, file_.size());
    status_ = WebPIUpdate(decoder_.get(), file_.data(), bytesFed_);
  }
}

uint32_t WebPStill::DecodedRows() const {
  int rows = 0;
  WebPIDecGetRGB(decoder_.get(), &rows, nullptr, nullptr, nullptr);
  return rows;
}

}  // namespace QUOR::Impl
