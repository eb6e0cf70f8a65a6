/*
 * Expands run-length data into one index per pixel, a row for each DecodeRow call. Runs, literals
 * and jumps move a column that stops at the row's end. Blank rows, a starting column and the end
 * mark carry over between calls, so rows must be decoded in file order and at one width.
 */
#include "formats/bmp/run_length_decoder.h"

#include <algorithm>

#include "imaging/color_table.h"

namespace QUOR::Impl {
namespace {

// What follows a count of 0. Any higher value announces that many literal pixels.
enum Escape : uint8_t { kEndOfLine = 0, kEndOfBitmap = 1, kDelta = 2 };

}  // namespace

void DibRunLengthDecoder::DecodeRow(std::span<uint8_t> row) {
  std::ranges::fill(row, 0);
  if (ended_) return;
  if (blankRows_ != 0) {
    --blankRows_;
    return;
  }

  size_t x = std::exchange(startColumn_, 0);
  const auto advance = [&](size_t count) {
    const std::span<uint8_t> pixels = row.subspan(x, std::min(count, row.size() - x));
    x += pixels.size();
    return pixels;
  };
  // A full row does not end the loop: its end-of-line code must still be read, or the next row
  // would begin with it.
  while (true) {
    const auto [count, value] = stream_.ReadArray<2>(eQUORErrorEndOfData);
    if (count != 0) {
      WriteRun(value, advance(count));
    } else if (value == kEndOfLine || value == kEndOfBitmap) {
      ended_ = value == kEndOfBitmap;
      return;
    } else if (value == kDelta) {
      const auto [dx, dy] = stream_.ReadArray<2>(eQUORErrorEndOfData);
      advance(dx);
      if (dy == 0) continue;
      // A jump of 3 rows ends this one, leaves 2 blank and resumes in the third at column x.
      blankRows_ = dy - 1;
      startColumn_ = x;
      return;
    } else {
      ReadLiterals(value, advance(value));
    }
  }
}

void DibRunLengthDecoder::WriteRun(uint8_t value, std::span<uint8_t> pixels) const {
  if (bitsPerPixel_ == 8) {
    std::ranges::fill(pixels, value);
    return;
  }
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = i % 2 == 0 ? value >> 4 : value & 0x0F;
}

void DibRunLengthDecoder::ReadLiterals(uint32_t count, std::span<uint8_t> pixels) {
  std::array<uint8_t, 256> packed;  // They are padded to an even number of bytes.
  // All literals are read even if some fall outside the row, which keeps the stream in step. Five
  // 4-bit pixels take 2 * 2 = 4 bytes; 255 of 8 bits take 256, just what packed holds.
  stream_.ReadExact(packed.data(), 2 * CeilDivide(count * bitsPerPixel_, 16), eQUORErrorEndOfData);
  UnpackSamples(packed.data(), bitsPerPixel_, pixels.data(), pixels.size());
}

}  // namespace QUOR::Impl
