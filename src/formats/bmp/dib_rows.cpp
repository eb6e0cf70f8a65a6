/*
 * Converts stored rows of 1 to 32 bits into the host's 8-bit colours, and writes host pixels as
 * padded rows from the bottom up. The converter's constructor prepares one of three paths for
 * ConvertRow: indices through a colour table, whole bytes straight through a shuffle, or bit
 * fields split into bytes and then shuffled. Calls on one converter share its scratch row, so they
 * must not overlap.
 */
#include "formats/bmp/dib_rows.h"

#include <algorithm>
#include <bit>

#include "base/byte_order.h"

namespace QUOR::Impl {
namespace {

ByteView ReachableEntries(ByteView palette) {
  return palette.first(std::min<size_t>(palette.size(), 3 * kMaxPaletteEntries));
}

}  // namespace

// A mask of 0 needs its own case, because shifting by its 32 trailing zeros would be undefined.
// Its maximum is then 0, so Extract takes 0 from the table and never reaches the division in
// Scale.
DibColorConverter::BitField::BitField(uint32_t mask)
    : shift_(mask == 0 ? 0 : std::countr_zero(mask)), maximum_(mask >> shift_) {
  for (uint32_t value = 1; value < scaled_.size() && value <= maximum_; ++value) {
    scaled_[value] = Scale(value);
  }
}

uint8_t DibColorConverter::BitField::Scale(uint64_t value) const {
  // Rounds to the nearest. Mask 0x7C00 has the maximum 31, so 16 becomes (4080 + 15) / 31 = 132
  // and 31 becomes 255. The 64-bit value keeps the product from overflowing with wide masks.
  return static_cast<uint8_t>((value * 255 + maximum_ / 2) / maximum_);
}

DibColorConverter::DibColorConverter(const DibFormat& format, const PixelLayout& target,
                                     std::optional<uint8_t> alpha)
    : width_(format.size.width),
      bitsPerPixel_(format.bitsPerPixel),
      colors_(ReachableEntries(format.palette), target.componentCount, target.order,
              alpha.value_or(0)),
      shuffle_{.sourceBytes = bitsPerPixel_ == 24 ? 3u : 4u,
               .targetBytes = target.componentCount,
               .constant = alpha.value_or(0)} {
  for (uint32_t c = 0; c < target.componentCount; ++c) {
    shuffle_.places[target.order[c]] =
        c == 3 && alpha ? PixelShuffle::kConstant : kBlueFirstOrder[c];
  }

  const bool hasWholeBytes =
      bitsPerPixel_ == 24 || (bitsPerPixel_ == 32 && format.masks == kDefaultMasks32);
  if (format.IsIndexed()) {
    scratch_ = Buffer<uint8_t>(width_);
  } else if (!hasWholeBytes) {
    for (uint32_t i = 0; i < 4; ++i) fields_.emplace_back(format.masks[kBlueFirstOrder[i]]);
    scratch_ = Buffer<uint8_t>(size_t{width_} * 4);
  }
}

template <class Word>
void DibColorConverter::SplitBitFields(const uint8_t* stored, uint8_t* pixels) const {
  const BitField* const fields = fields_.data();
  for (size_t x = 0, width = width_; x < width; ++x) {
    const uint32_t word = LoadLE<Word>(stored + x * sizeof(Word));
    uint32_t pixel = 0;
    for (uint32_t i = 0; i < 4; ++i) pixel |= uint32_t{fields[i].Extract(word)} << (8 * i);
    StoreLE<uint32_t>(pixels + 4 * x, pixel);
  }
}

void DibColorConverter::ConvertRow(const uint8_t* stored, uint8_t* pixels) {
  if (bitsPerPixel_ <= 8) {
    UnpackSamples(stored, bitsPerPixel_, scratch_.data(), width_);
    return ExpandIndices(scratch_.data(), pixels);
  }
  // Indexed bitmaps have no fields either, so the depth has to be tested before this.
  if (fields_.empty()) return shuffle_.Apply(stored, pixels, width_);

  if (bitsPerPixel_ == 16) {
    SplitBitFields<uint16_t>(stored, scratch_.data());
  } else {
    SplitBitFields<uint32_t>(stored, scratch_.data());
  }
  shuffle_.Apply(scratch_.data(), pixels, width_);
}

void WriteDibRows(OutputStream& stream, const PixelView& image, const PixelShuffle& shuffle) {
  // Few calls to the host, from a buffer that stays in the processor's cache.
  constexpr uint64_t kBatchBytes = 128 * 1024;
  const QUORDimension size = image.layout.size;
  const uint64_t rowBytes = DibRowBytes(size.width, 8 * shuffle.targetBytes);
  // At least one row, however wide. The image must not be empty: a width of 0 would divide by
  // zero, and clamp needs a height of at least 1.
  const uint64_t batchRows = std::clamp<uint64_t>(kBatchBytes / rowBytes, 1, size.height);
  // Zeroed for the sake of the padding, which no pixel covers: five 3-byte pixels fill 15 of a
  // row's 16 bytes.
  auto batch = Buffer<uint8_t>::Zeroed(batchRows * rowBytes);

  for (uint32_t top = size.height; top > 0;) {
    const auto rows = static_cast<uint32_t>(std::min<uint64_t>(batchRows, top));
    top -= rows;
    // Within a batch the image is read forwards, as memory likes it.
    for (uint32_t row = 0; row < rows; ++row) {
      // With 10 rows and batches of 4, top goes 6, 2, 0. In the first batch row 9 lands at offset
      // 0 and row 6 comes last.
      shuffle.Apply(image.Row(top + row), &batch[(rows - 1 - row) * rowBytes], size.width);
    }
    stream.Write(batch.data(), rows * rowBytes);
  }
}

bool IsRedFirst(const HostLayout& host) {
  return host.componentCount >= 3 && host.order[0] == 0 && host.order[1] == 1 && host.order[2] == 2;
}

PixelShuffle ShuffleToDibColors(const PixelLayout& host, bool redFirst) {
  PixelShuffle shuffle = {host.BytesPerPixel(), host.componentCount, {0, 1, 2, 3}};
  // Stored pixels begin with blue, which a red-first host keeps at position 2.
  if (redFirst) std::swap(shuffle.places[0], shuffle.places[2]);
  return shuffle;
}

}  // namespace QUOR::Impl
