/*
 * Spreads packed indices to one byte each and turns indices into pixels through a table.
 * ColorTable stores its entries in the component order of the target, so that a lookup is a plain
 * copy. Expand checks the highest index before LookUpPixels, which checks none itself, writes any
 * pixel.
 */
#include "imaging/color_table.h"

#include <algorithm>
#include <cstring>

namespace QUOR::Impl {
namespace {

// The first sample sits in the highest bits: at 2 bits, 0xB4 gives 2, 3, 1, 0.
template <uint32_t kBits>
void Unpack(const uint8_t* packed, uint8_t* samples, size_t count) {
  constexpr size_t kPerByte = 8 / kBits;
  const auto spread = [&](uint32_t byte, size_t sampleCount) {
    for (size_t i = 0; i < sampleCount; ++i) {
      *samples++ = (byte >> (8 - kBits * (i + 1))) & ((1 << kBits) - 1);
    }
  };
  for (size_t i = 0; i < count / kPerByte; ++i) spread(packed[i], kPerByte);
  // Ten samples of 1 bit take one full byte and the top two bits of the next.
  if (count % kPerByte != 0) spread(packed[count / kPerByte], count % kPerByte);
}

}  // namespace

void UnpackSamples(const uint8_t* packed, uint32_t bitDepth, uint8_t* samples, size_t count) {
  switch (bitDepth) {
    case 1:
      return Unpack<1>(packed, samples, count);
    case 2:
      return Unpack<2>(packed, samples, count);
    case 4:
      return Unpack<4>(packed, samples, count);
    default:
      std::copy_n(packed, count, samples);
  }
}

void LookUpPixels(const PixelTable& table, size_t pixelBytes, const uint8_t* indices,
                  uint8_t* pixels, size_t count) {
  // Without this, `count - 1` would wrap to a huge number.
  if (count == 0) return;
  // Four bytes are stored at once, and the next pixel overwrites a spare one.
  for (size_t x = 0; x < count - 1; ++x, pixels += pixelBytes) {
    std::memcpy(pixels, &table[indices[x]], sizeof table[0]);
  }
  // The last pixel gets only its own bytes, because a spare one could land past the end of the
  // buffer.
  std::memcpy(pixels, &table[indices[count - 1]], pixelBytes);
}

ColorTable::ColorTable(ByteView palette, uint32_t componentCount, const ComponentOrder& order,
                       uint8_t alpha)
    : entryCount_(palette.size() / 3), pixelBytes_(componentCount) {
  for (size_t index = 0; index < entryCount_; ++index) {
    for (uint32_t c = 0; c < componentCount; ++c) {
      entries_[index][order[c]] = c < 3 ? palette[3 * index + c] : alpha;
    }
  }
}

void ColorTable::Expand(const uint8_t* indices, uint8_t* pixels, size_t count) const {
  // An empty row passes even with an empty palette, whereas the check below would refuse it with
  // `highest` at 0.
  if (count == 0) return;
  uint8_t highest = 0;
  for (size_t x = 0; x < count; ++x) highest = std::max(highest, indices[x]);
  Require(highest < entryCount_, eQUORErrorInvalidValue);
  LookUpPixels(entries_, pixelBytes_, indices, pixels, count);
}

}  // namespace QUOR::Impl
