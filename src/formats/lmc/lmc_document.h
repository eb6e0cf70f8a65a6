#pragma once

// The structure of an LMC document: everything but the rows of its channels.

#include <optional>

#include "core/input_stream.h"
#include "quor/types.h"

namespace QUOR::Impl {

enum class LmcColorMode : uint16_t {
  kBitmap = 0,
  kGrey = 1,
  kIndexed = 2,
  kRGB = 3,
  kCMYK = 4,
  kLab = 9,
};

struct LmcHeader {
  uint16_t channelCount = 0;
  QUORDimension size;
  uint16_t depth = 0;
  LmcColorMode mode = LmcColorMode::kBitmap;
};

// Of several resources of one kind, the first counts.
struct LmcResources {
  std::optional<uint8_t> transparentIndex;
  Bytes iccProfile;
  Bytes xmp;
  Bytes iptc;
  Bytes exif1;
  Bytes exif3;
};

struct LmcLayerChannel {
  static constexpr int16_t kTransparency = -1;

  bool IsTransparency() const { return id == kTransparency; }
  bool IsMask() const { return id < kTransparency; }

  int16_t id;
  uint32_t length;
  uint64_t offset = 0;  // Of its image data header.
};

struct LmcLayerRecord {
  // Throws eQUORErrorInvalidDimensions if the rectangle is inverted or a side exceeds 31 bits.
  QUORDimension Size() const;

  int32_t top;
  int32_t left;
  int32_t bottom;
  int32_t right;
  Vector<LmcLayerChannel> channels;
  uint8_t opacity;
};

// Where the rows of one or more channels lie, channel after channel.
struct LmcImageData {
  bool packBits = false;
  Bytes rowTable;  // With PackBits: the 16-bit length of each row.
  uint64_t offset = 0;
};

struct LmcDocument {
  static constexpr uint32_t kPaletteEntries = 256;

  LmcHeader header;
  std::array<uint8_t, 3 * kPaletteEntries> palette{};  // Triples of red, green and blue.
  LmcResources resources;
  bool hasMergedTransparency = false;
  Vector<LmcLayerRecord> layers;
  LmcImageData composite;
};

LmcDocument ReadLmcDocument(InputStream& stream);

LmcImageData ReadImageDataHeader(InputStream& stream, uint64_t offset, uint64_t rowCount);

}  // namespace QUOR::Impl
