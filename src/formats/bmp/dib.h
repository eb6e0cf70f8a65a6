#pragma once

// The device-independent bitmap, which BMP files and the entries of icons have in common.

#include <array>

#include "core/input_stream.h"
#include "core/output_stream.h"
#include "imaging/palette/color.h"
#include "imaging/pixel_layout.h"

namespace QUOR::Impl {

enum class DibCompression : uint32_t { kNone = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

// The bits of a 16- or 32-bit pixel that hold red, green, blue and alpha.
using ChannelMasks = std::array<uint32_t, 4>;
constexpr ChannelMasks kDefaultMasks16 = {0x7C00, 0x03E0, 0x001F, 0};
constexpr ChannelMasks kDefaultMasks32 = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};

// The fields of the info header that we have a use for.
struct DibInfoHeader {
  static constexpr uint32_t kSize = 40;

  static DibInfoHeader Parse(ByteView bytes);
  void Write(OutputStream& stream) const;

  uint32_t headerSize = kSize;
  int32_t width = 0;
  int32_t height = 0;
  uint16_t bitsPerPixel = 0;
  DibCompression compression = DibCompression::kNone;
  uint32_t imageBytes = 0;
  uint32_t xPixelsPerMetre = 0;
  uint32_t yPixelsPerMetre = 0;
  uint32_t colorsUsed = 0;
};

// Rows are padded to a multiple of four bytes.
constexpr uint64_t DibRowBytes(uint32_t width, uint32_t bitsPerPixel) {
  return CeilDivide(uint64_t{width} * bitsPerPixel, 32) * 4;
}

// Throws eQUORErrorInvalidDimensions unless both sides are positive, and small enough that the
// bytes of a row can be counted in the format's signed 32 bits at any depth.
QUORDimension CheckedDibSize(int64_t width, int64_t height);

// What it takes to make sense of stored rows.
struct DibFormat {
  // With the default masks. Throws eQUORErrorUnsupportedBitDepth.
  explicit DibFormat(uint32_t bitCount);

  bool IsIndexed() const { return bitsPerPixel <= 8; }
  uint64_t RowBytes() const { return DibRowBytes(size.width, bitsPerPixel); }
  uint32_t PaletteSize() const { return static_cast<uint32_t>(palette.size() / 3); }
  // What a host is told of: no index names more than 256 entries, and its table has no room.
  uint32_t ReportedPaletteSize() const { return std::min(PaletteSize(), kMaxPaletteEntries); }

  // The table has `colorsUsed` entries, or for 0 as many as an index can name.
  uint64_t ColorTableBytes(uint32_t colorsUsed, uint32_t entryBytes = 4) const;
  void ReadColorTable(InputStream& stream, uint32_t colorsUsed, uint32_t entryBytes = 4);

  QUORDimension size;
  uint32_t bitsPerPixel;
  ChannelMasks masks;
  Bytes palette;  // Red, green, blue. It may have more entries than an index can name.
};

}  // namespace QUOR::Impl
