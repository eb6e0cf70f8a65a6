#pragma once

#include <array>
#include <span>

#include "base/allocator.h"
#include "base/buffer.h"
#include "imaging/pixel_layout.h"

namespace QUOR::Impl {

// What libpng makes, under the decoder's transforms, of every value that one pixel of the file can
// hold: a grey sample or a palette index of 1 to 16 bits. A row widened through it is libpng's own.
class WideningTable {
 public:
  // Widen may write this far beyond its last pixel.
  static constexpr uint32_t kSlackBytes = 64;

  WideningTable() = default;
  // `pixels` holds the transformed pixel of the values 0, 1, 2 ... in turn, `pixelBytes` each.
  WideningTable(uint32_t fileDepth, uint32_t pixelBytes, ByteView pixels);

  uint32_t PixelBytes() const { return pixelBytes_; }
  // `count` pixels packed at the file's depth, from the first bit of `packed`.
  void Widen(const uint8_t* packed, uint32_t count, uint8_t* pixels) const;

 private:
  uint32_t fileDepth_ = 0;
  uint32_t pixelBytes_ = 0;
  // An entry is what a byte of the file widens to below 8 bits, and what a pixel does above.
  uint32_t entryBytes_ = 0;
  uint32_t entryStride_ = 0;  // Rounded up to whole words, so that each entry is copied whole.
  Bytes entries_;
};

// The passes of an interlaced image, held as the file packs them: an image of 23000 x 23000 at
// 1 bit costs 33 MB here, where its rows widened to bytes would cost 529 MB. The last pass is
// every odd row whole, in order, so it is not held: each of its rows is read as it is delivered.
class InterlacedPasses {
 public:
  static constexpr uint32_t kPassCount = 7;
  static constexpr uint32_t kLastPass = kPassCount - 1;

  InterlacedPasses(QUORDimension size, uint32_t bitsPerPixel);

  // The passes that libpng delivers, in order, when it is left to read them one by one.
  bool Delivers(uint32_t pass) const { return width_[pass] > 0 && height_[pass] > 0; }
  uint32_t Rows(uint32_t pass) const { return height_[pass]; }
  // The rows that libpng delivers of all the passes.
  uint64_t StoredRows() const;
  static bool InLastPass(uint32_t y) { return y % 2 == 1; }

  // Row `row` of a pass that is held, to be written; asked for in the order that libpng delivers
  // them, so that the room grows as they arrive and a file whose data ends early costs what it
  // delivered.
  std::span<uint8_t> Row(uint32_t pass, uint32_t row);

  // Row y of the image, widened through `table`; `lastPass` is its row in the last pass if it has
  // one. `scratch` holds a row of the image and the table's slack.
  void Deliver(uint32_t y, const uint8_t* lastPass, const WideningTable& table, uint8_t* scratch,
               uint8_t* row) const;
  // Row y, not one of the last pass, at the file's depth of whole bytes a pixel. (A row of the
  // last pass is that pass's row as it stands.)
  void Interleave(uint32_t y, uint32_t pixelBytes, uint8_t* row) const;

 private:
  // Calls visit(pass, stored) for each pass held that has pixels on row y; `lastPass` stands for
  // the last pass's row.
  const uint8_t* StoredRow(uint32_t pass, uint32_t row) const;
  template <class Visit>
  void ForEachPassOn(uint32_t y, const uint8_t* lastPass, Visit visit) const;

  std::array<uint32_t, kPassCount> width_{};
  std::array<uint32_t, kPassCount> height_{};
  std::array<size_t, kPassCount> rowBytes_{};
  // Each pass's rows, in blocks of about a megabyte made as the rows arrive.
  std::array<uint32_t, kPassCount> rowsPerBlock_{};
  std::array<Vector<Buffer<uint8_t>>, kPassCount> blocks_;
};

}  // namespace QUOR::Impl
