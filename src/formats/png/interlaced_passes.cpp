/*
 * Keeps the rows of an interlaced PNG's passes and assembles full image rows from them. Row
 * supplies the memory into which a pass is read; Deliver and Interleave later visit the passes
 * that touch an image row and spread their pixels to their columns. The last pass is not looked up
 * in the store: Deliver takes its row from the caller. WideningTable turns packed file pixels into
 * output pixels by looking up whole bytes or 16-bit samples.
 */
#include "formats/png/interlaced_passes.h"

#include <png.h>

#include <algorithm>
#include <cstring>

#include "base/checked.h"

namespace QUOR::Impl {
namespace {

constexpr uint32_t kWordBytes = 8;
constexpr size_t kBlockBytes = size_t{1} << 20;

// Each entry is copied as `Stride` bytes, a constant, so that the copy is a few moves; the next
// entry overwrites what lies beyond the `entryBytes` that count.
template <size_t Stride, size_t InputBytes>
void WidenAs(const uint8_t* input, size_t units, const uint8_t* entries, size_t entryBytes,
             uint8_t* output) {
  for (size_t i = 0; i < units; ++i, input += InputBytes, output += entryBytes) {
    const size_t value = InputBytes == 2 ? size_t{input[0]} << 8 | input[1] : input[0];
    std::memcpy(output, entries + value * Stride, Stride);
  }
}

template <size_t PixelBytes>
void Spread(const uint8_t* pixels, uint32_t count, uint32_t step, uint8_t* row) {
  for (uint32_t i = 0; i < count; ++i, pixels += PixelBytes, row += step * PixelBytes) {
    std::memcpy(row, pixels, PixelBytes);
  }
}

// Puts `count` pixels of a pass on every `step`th pixel of the row.
void Spread(const uint8_t* pixels, uint32_t count, uint32_t pixelBytes, uint32_t step,
            uint8_t* row) {
  if (step == 1) {
    std::memcpy(row, pixels, size_t{count} * pixelBytes);
    return;
  }
  switch (pixelBytes) {
    case 1:
      return Spread<1>(pixels, count, step, row);
    case 2:
      return Spread<2>(pixels, count, step, row);
    case 3:
      return Spread<3>(pixels, count, step, row);
    case 4:
      return Spread<4>(pixels, count, step, row);
    case 6:
      return Spread<6>(pixels, count, step, row);
    // Stands for 8 bytes, so other pixel sizes than these must not get here.
    default:
      return Spread<8>(pixels, count, step, row);
  }
}

}  // namespace

// `pixels` must hold one output pixel for each value of the file's depth, such as 16 of them at
// depth 4.
WideningTable::WideningTable(uint32_t fileDepth, uint32_t pixelBytes, ByteView pixels)
    : fileDepth_(fileDepth), pixelBytes_(pixelBytes) {
  const uint32_t pixelsPerEntry = fileDepth < 8 ? 8 / fileDepth : 1;
  entryBytes_ = pixelsPerEntry * pixelBytes;
  // At depth 2 with 3-byte pixels, an entry holds 4 pixels in 12 bytes and takes a stride of 16.
  entryStride_ = RoundUp(entryBytes_, kWordBytes);
  const size_t entryCount = fileDepth < 8 ? 256 : size_t{1} << fileDepth;
  entries_.assign(entryCount * entryStride_, 0);
  const uint32_t mask = (1u << std::min(fileDepth, 8u)) - 1;
  for (size_t entry = 0; entry < entryCount; ++entry) {
    // At depth 2, byte 228 (binary 11100100) yields the values 3, 2, 1 and 0 in turn.
    for (uint32_t i = 0; i < pixelsPerEntry; ++i) {
      // The pixels of a byte stand from its most significant bits down.
      const size_t value = fileDepth < 8 ? entry >> (8 - fileDepth * (i + 1)) & mask : entry;
      std::memcpy(&entries_[entry * entryStride_ + i * pixelBytes], &pixels[value * pixelBytes],
                  pixelBytes);
    }
  }
}

// Writes whole strides, so `pixels` needs room beyond `count` pixels. Ten 1-bit pixels widened to
// 3 bytes count for 30 bytes, but their 2 entries write 48.
void WideningTable::Widen(const uint8_t* packed, uint32_t count, uint8_t* pixels) const {
  const uint8_t* entries = entries_.data();
  const size_t units = fileDepth_ < 8 ? CeilDivide(size_t{count} * fileDepth_, 8) : count;
  // An entry is a single pixel here, and the fixed stride requires that it has at most 8 bytes.
  if (fileDepth_ == 16) return WidenAs<kWordBytes, 2>(packed, units, entries, entryBytes_, pixels);
  switch (entryStride_) {
    case 8:
      return WidenAs<8, 1>(packed, units, entries, entryBytes_, pixels);
    case 16:
      return WidenAs<16, 1>(packed, units, entries, entryBytes_, pixels);
    case 24:
      return WidenAs<24, 1>(packed, units, entries, entryBytes_, pixels);
    default:
      return WidenAs<32, 1>(packed, units, entries, entryBytes_, pixels);
  }
}

InterlacedPasses::InterlacedPasses(QUORDimension size, uint32_t bitsPerPixel) {
  for (uint32_t pass = 0; pass < kPassCount; ++pass) {
    width_[pass] = PNG_PASS_COLS(size.width, pass);
    height_[pass] = PNG_PASS_ROWS(size.height, pass);
    rowBytes_[pass] = CeilDivide(size_t{width_[pass]} * bitsPerPixel, 8);
    // The inner maximum avoids dividing by zero for a pass without columns; the outer one gives a
    // row larger than a block a block of its own. Rows of 3000 bytes go 349 to a block.
    rowsPerBlock_[pass] = static_cast<uint32_t>(
        std::max<size_t>(1, kBlockBytes / std::max<size_t>(rowBytes_[pass], 1)));
  }
}

std::span<uint8_t> InterlacedPasses::Row(uint32_t pass, uint32_t row) {
  Vector<Buffer<uint8_t>>& blocks = blocks_[pass];
  const uint32_t block = row / rowsPerBlock_[pass];
  // Blocks are allocated as reading reaches them, so the first request for each must come in
  // order; skipping a whole block fails below. The last block is cut to the rows left.
  if (block == blocks.size()) {
    const uint32_t rows = std::min(rowsPerBlock_[pass], height_[pass] - row);
    blocks.emplace_back(rows * rowBytes_[pass]);
  }
  Require(block < blocks.size(), eQUORErrorFailed);
  return {blocks[block].data() + row % rowsPerBlock_[pass] * rowBytes_[pass], rowBytes_[pass]};
}

const uint8_t* InterlacedPasses::StoredRow(uint32_t pass, uint32_t row) const {
  return blocks_[pass][row / rowsPerBlock_[pass]].data() +
         row % rowsPerBlock_[pass] * rowBytes_[pass];
}

uint64_t InterlacedPasses::StoredRows() const {
  uint64_t rows = 0;
  for (uint32_t pass = 0; pass < kPassCount; ++pass) rows += Delivers(pass) ? height_[pass] : 0;
  return rows;
}

template <class Visit>
void InterlacedPasses::ForEachPassOn(uint32_t y, const uint8_t* lastPass, Visit visit) const {
  for (uint32_t pass = 0; pass < kPassCount; ++pass) {
    const uint32_t first = PNG_PASS_START_ROW(pass);
    const uint32_t step = uint32_t{1} << PNG_PASS_ROW_SHIFT(pass);
    // If all passes are delivered, row 12 gets row 1 of pass 2, row 3 of pass 3 and row 6 of pass
    // 5, counting from 0.
    if (!Delivers(pass) || y < first || (y - first) % step != 0) continue;
    visit(pass, pass == kLastPass ? lastPass : StoredRow(pass, (y - first) / step));
  }
}

void InterlacedPasses::Deliver(uint32_t y, const uint8_t* lastPass, const WideningTable& table,
                               uint8_t* scratch, uint8_t* row) const {
  const uint32_t pixelBytes = table.PixelBytes();
  ForEachPassOn(y, lastPass, [&](uint32_t pass, const uint8_t* stored) {
    // Widened apart from the row, because whole strides written there would overwrite pixels of
    // other passes.
    table.Widen(stored, width_[pass], scratch);
    Spread(scratch, width_[pass], pixelBytes, uint32_t{1} << PNG_PASS_COL_SHIFT(pass),
           row + size_t{PNG_PASS_START_COL(pass)} * pixelBytes);
  });
}

void InterlacedPasses::Interleave(uint32_t y, uint32_t pixelBytes, uint8_t* row) const {
  // There is no row for the last pass here, so `y` must not be one on which that pass is
  // delivered. Stored pixels are copied as they are and must fill whole bytes.
  ForEachPassOn(y, nullptr, [&](uint32_t pass, const uint8_t* stored) {
    Spread(stored, width_[pass], pixelBytes, uint32_t{1} << PNG_PASS_COL_SHIFT(pass),
           row + size_t{PNG_PASS_START_COL(pass)} * pixelBytes);
  });
}

}  // namespace QUOR::Impl
