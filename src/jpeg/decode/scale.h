#pragma once

// The scale of a decode, in the one form that the engine and its callers both speak.

#include <cstdint>
#include <optional>

#include "base/checked.h"
#include "jpeg/decode/records.h"

namespace GXJPEG::Impl {

// How much a decode reduces the frame: what a block's side of 8 becomes, 8, 6, 4, 2 or 1.
//
// The entry points ask for a scale in two ways. Three quarters, a half and a quarter are modes of
// the inverse transform, named by a GXJPEGDecodeMode or by the pair of numbers in kModeNames, and
// the entry points go on speaking of such a decode at the full size: its description, its bands,
// the rows that a call asks for and the row stride of the planes. An eighth is asked for by the
// divisors instead, and is spoken of at its own size, as is the full size. Those units are fixed
// by the entry points, so whatever crosses them is converted here: by the caller on the way in and
// by the engine on the way back, with the same ratio.
class Scale {
 public:
  struct Pair {
    uint16_t h;
    uint16_t v;
  };

  static constexpr Scale Full() { return Scale(kBlockSide); }
  static constexpr Scale ThreeQuarters() { return Scale(6); }
  static constexpr Scale Half() { return Scale(4); }
  static constexpr Scale Quarter() { return Scale(2); }
  static constexpr Scale Eighth() { return Scale(1); }
  // Nothing where the number is not a scale.
  static constexpr std::optional<Scale> OfEighths(uint32_t eighths);
  // What a mode reduces; those that do not reduce are the full size.
  static constexpr Scale OfMode(GXJPEGDecodeMode mode);

  constexpr uint32_t BlockSide() const { return blockSide_; }
  constexpr bool operator==(const Scale&) const = default;

  // The part of the scale that a mode asks for: all of it but an eighth.
  constexpr Scale Transform() const { return *this == Eighth() ? Full() : *this; }

  // The arguments that ask the entry points for this scale: a mode for GXJPEGDecoderCreate, the
  // pair of that mode for the memory and reduced-buffer entry points, and both divisors.
  constexpr GXJPEGDecodeMode Mode() const;
  constexpr Pair ModePair() const;
  constexpr uint16_t Divisor() const { return *this == Eighth() ? kBlockSide : 1; }

  // A side of the decoded image, from the frame's side in pixels and in blocks over whole MCUs.
  // An eighth covers the blocks; the other scales round down.
  constexpr uint32_t Side(uint32_t pixels, uint32_t blocks) const {
    return blockSide_ == 1 ? blocks : pixels * blockSide_ / kBlockSide;
  }

  // A size, a band or a number of rows that the entry points count, in rows and columns of the
  // decoded image, rounding down; and back, for the rows that a call asks for, which are whole
  // MCU rows and so convert exactly.
  constexpr uint32_t FromEntryUnits(uint32_t length) const {
    return length * EntryRatio() / kBlockSide;
  }
  constexpr uint32_t ToEntryUnits(uint32_t rows) const { return rows * kBlockSide / EntryRatio(); }
  // The row stride of the decoded image as the entry points take it, and back. Rounding away from
  // zero one way and towards it the other gives back exactly the stride meant.
  constexpr int64_t EntryStride(int64_t stride) const {
    const int64_t size =
        QUOR::Impl::CeilDivide((stride < 0 ? -stride : stride) * kBlockSide, int64_t{EntryRatio()});
    return stride < 0 ? -size : size;
  }
  constexpr int64_t StrideFromEntry(int64_t stride) const {
    return stride * EntryRatio() / kBlockSide;
  }

 private:
  explicit constexpr Scale(uint32_t blockSide) : blockSide_(blockSide) {}

  // The decoded image's side over the entry points' side, in eighths.
  constexpr uint32_t EntryRatio() const { return Transform().BlockSide(); }

  uint32_t blockSide_;
};

// Each mode that a pair can name, with its pair and its scale. The mode named for an eighth is the
// same as pixels: it is the divisors that make an eighth.
struct ModeName {
  GXJPEGDecodeMode mode;
  Scale::Pair pair;
  Scale scale;
};

inline constexpr ModeName kModeNames[] = {
    {eGXJPEGDecodePixels, {1, 1}, Scale::Full()},
    {eGXJPEGDecodeThreeQuarters, {3, 4}, Scale::ThreeQuarters()},
    {eGXJPEGDecodeHalf, {2, 2}, Scale::Half()},
    {eGXJPEGDecodeQuarter, {4, 4}, Scale::Quarter()},
    {eGXJPEGDecodeEighth, {8, 8}, Scale::Full()},
};

// The mode that a pair names, if any.
constexpr std::optional<GXJPEGDecodeMode> ModeOfPair(uint16_t h, uint16_t v) {
  for (const ModeName& name : kModeNames) {
    if (name.pair.h == h && name.pair.v == v) return name.mode;
  }
  return std::nullopt;
}

constexpr std::optional<Scale> Scale::OfEighths(uint32_t eighths) {
  for (const Scale scale : {Full(), ThreeQuarters(), Half(), Quarter(), Eighth()}) {
    if (scale.blockSide_ == eighths) return scale;
  }
  return std::nullopt;
}

constexpr Scale Scale::OfMode(GXJPEGDecodeMode mode) {
  for (const ModeName& name : kModeNames) {
    if (name.mode == mode) return name.scale;
  }
  return Full();
}

constexpr GXJPEGDecodeMode Scale::Mode() const {
  for (const ModeName& name : kModeNames) {
    if (name.scale == Transform()) return name.mode;
  }
  return eGXJPEGDecodePixels;
}

constexpr Scale::Pair Scale::ModePair() const {
  for (const ModeName& name : kModeNames) {
    if (name.mode == Mode()) return name.pair;
  }
  return {1, 1};
}

}  // namespace GXJPEG::Impl
