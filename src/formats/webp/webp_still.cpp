/*
 * Feeds a WebP file to libwebp's incremental decoder in growing portions until the rows asked for
 * exist. DecodeUpTo does this and keeps its place in `bytesFed_` and `status_`; both copying
 * methods call it first and then read from the decoder's output. Rows once decoded stay there, so
 * going back costs no decoding.
 */
#include "formats/webp/webp_still.h"

#include <algorithm>
#include <cstring>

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

WEBP_CSP_MODE ModeOf(const PixelLayout& layout) {
  return layout.componentCount == 3 ? MODE_RGB : MODE_RGBA;
}

}  // namespace

WebPStill::WebPStill(ByteView file, const PixelLayout& layout, uint8_t* pixels)
    : file_(file),
      layout_(layout),
      decoder_(WebPINewRGB(ModeOf(layout), pixels, layout.TotalBytes(),
                           static_cast<int>(layout.rowBytes))) {
  Require(decoder_ != nullptr, eQUORErrorInsufficientMemory);
}

WebPStill::WebPStill(ByteView file, const PixelLayout& layout)
    : file_(file), layout_(layout), decoder_(WebPINewRGB(ModeOf(layout), nullptr, 0, 0)) {
  Require(decoder_ != nullptr, eQUORErrorInsufficientMemory);
}

void WebPStill::DecodeUpTo(uint32_t rowCount) {
  const bool toTheEnd = rowCount == layout_.size.height;
  const auto isDone = [&] {
    // For the last row the status must be OK as well, so that the stream is known to have ended
    // properly.
    return DecodedRows() >= rowCount && (!toTheEnd || status_ == VP8_STATUS_OK);
  };
  while (!isDone()) {
    // Throws if the decoder has failed, or if it still waits for data and the file is used up.
    // Rows beyond the image also end here, since a finished decoder is no longer suspended.
    Require(status_ == VP8_STATUS_SUSPENDED && bytesFed_ < file_.size(), MapWebPStatus(status_));
    // WebPIUpdate takes all bytes from the start, not just the new ones. A file of 120000 bytes is
    // fed up to 51200, 102400 and 120000, stopping once the rows are there.
    bytesFed_ = toTheEnd ? file_.size() : std::min(bytesFed_ + kPortionSize, file_.size());
    status_ = WebPIUpdate(decoder_.get(), file_.data(), bytesFed_);
  }
}

void WebPStill::CopyRows(uint32_t firstRow, uint32_t rowCount, uint8_t* out) {
  DecodeUpTo(firstRow + rowCount);
  auto [rows, stride] = DecodedPixels();
  rows += firstRow * stride;
  for (uint32_t y = 0; y < rowCount; ++y, rows += stride, out += layout_.rowBytes) {
    std::copy_n(rows, layout_.rowBytes, out);
  }
}

uint32_t WebPStill::CopyRepeatedRows(uint32_t firstRow, uint32_t rowCount, uint8_t* out) {
  DecodeUpTo(firstRow + 1);
  const auto [rows, stride] = DecodedPixels();
  const uint8_t* const row = rows + firstRow * stride;
  // Only decoded rows are compared. If rows 10 to 19 are alike but 16 rows exist, a call for row
  // 10 answers 6, and the next call decodes further.
  const uint32_t most = std::min(rowCount, DecodedRows() - firstRow);
  uint32_t repeats = 1;
  while (repeats < most && std::memcmp(row, row + repeats * stride, layout_.rowBytes) == 0) {
    ++repeats;
  }
  if (repeats < 2) return 0;
  std::copy_n(row, layout_.rowBytes, out);
  return repeats;
}

std::pair<const uint8_t*, size_t> WebPStill::DecodedPixels() const {
  int stride = 0;
  const uint8_t* rows = WebPIDecGetRGB(decoder_.get(), nullptr, nullptr, nullptr, &stride);
  Require(rows != nullptr, eQUORErrorFailed);
  return {rows, static_cast<size_t>(stride)};
}

uint32_t WebPStill::DecodedRows() const {
  // Stays 0 as long as libwebp has no output and leaves it unset.
  int rows = 0;
  WebPIDecGetRGB(decoder_.get(), &rows, nullptr, nullptr, nullptr);
  return rows;
}

}  // namespace QUOR::Impl
