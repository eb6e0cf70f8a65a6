#include "formats/avif/coded_size.h"

#include <algorithm>

#include "base/checked.h"
#include "platform/heif/boxes.h"

namespace QUOR::Impl {
namespace {

// The top-level box `meta`, whole, and where it starts in the file. Its length is held against the
// stream's, and it grows as its bytes arrive.
struct MetaBox {
  uint64_t offset = 0;
  Bytes bytes;
};

MetaBox ReadMetaBox(InputStream& stream, uint64_t length) {
  constexpr uint32_t kToTheEnd = 0;
  constexpr uint32_t kLongSize = 1;
  for (uint64_t at = 0; length - at >= kBoxHeaderSize;) {
    stream.SeekTo(at);
    const auto bytes = stream.ReadArray<kBoxHeaderSize>(eQUORErrorFailed);
    ByteReader header(bytes, eQUORErrorFailed);
    uint64_t size = header.U32BE();
    const ByteView type = header.Take(kBoxTypeSize);
    uint64_t headerSize = kBoxHeaderSize;
    if (size == kToTheEnd) {
      size = length - at;
    } else if (size == kLongSize) {
      size = LoadBE<uint64_t>(stream.ReadArray<8>(eQUORErrorFailed).data());
      headerSize += 8;
    }
    Require(size >= headerSize && size <= length - at, eQUORErrorFailed);
    if (StartsWith(type, "meta")) {
      stream.SeekTo(at);
      return {at, stream.ReadUpTo(size)};
    }
    at += size;
  }
  ThrowQUORError(eQUORErrorFailed);
}

// A field of `size` bytes, where iloc lets the file choose 0, 4 or 8.
uint64_t ReadSized(ByteReader& in, uint32_t size) {
  switch (size) {
    case 0:
      return 0;
    case 4:
      return in.U32BE();
    case 8:
      return in.U64BE();
    default:
      ThrowQUORError(eQUORErrorFailed);
  }
}

struct Extent {
  uint64_t offset;
  uint64_t length;  // 0 for up to the end of the file.
};

// The first extent of the item's data, if it lies in this file.
std::optional<Extent> FindFirstExtent(ByteReader iloc, uint32_t item) {
  const uint32_t version = FullBoxHeader(iloc).Version();
  Require(version <= 2, eQUORErrorFailed);
  const uint8_t sizes = iloc.U8();
  const uint8_t moreSizes = iloc.U8();
  const uint32_t indexSize = version > 0 ? moreSizes & 15u : 0;
  for (uint32_t count = ReadNumber(iloc, version == 2); count > 0; --count) {
    const uint32_t id = ReadNumber(iloc, version == 2);
    const uint32_t construction = version > 0 ? iloc.U16BE() & 15u : 0;
    const uint32_t dataReference = iloc.U16BE();
    const uint64_t base = ReadSized(iloc, moreSizes >> 4);
    std::optional<Extent> first;
    for (uint32_t extents = iloc.U16BE(); extents > 0; --extents) {
      ReadSized(iloc, indexSize);
      const uint64_t offset = ReadSized(iloc, sizes >> 4);
      const uint64_t extentLength = ReadSized(iloc, sizes & 15u);
      Require(offset <= UINT64_MAX - base, eQUORErrorFailed);
      if (!first) first = Extent{base + offset, extentLength};
    }
    // Data in the file itself, not in another item or file.
    if (id == item) return construction == 0 && dataReference == 0 ? first : std::nullopt;
  }
  return std::nullopt;
}

// Reads the bits of a header from the most significant down.
class BitReader {
 public:
  explicit BitReader(ByteView bytes) : bytes_(bytes) {}

  uint32_t Bits(uint32_t count) {
    uint32_t value = 0;
    for (; count > 0; --count, ++position_) {
      Require(position_ / 8 < bytes_.size(), eQUORErrorFailed);
      value = value << 1 | (bytes_[position_ / 8] >> (7 - position_ % 8) & 1u);
    }
    return value;
  }
  bool Flag() { return Bits(1) != 0; }
  // A number of leading zeros, a one, then as many bits.
  void SkipVariableLength() {
    constexpr uint32_t kMostZeros = 32;
    uint32_t zeros = 0;
    while (!Flag()) Require(++zeros < kMostZeros, eQUORErrorFailed);
    Bits(zeros);
  }

 private:
  ByteView bytes_;
  size_t position_ = 0;
};

// The largest frame that a sequence header allows, past all that precedes it.
QUORDimension ReadLargestFrame(BitReader in) {
  in.Bits(3);  // The profile.
  in.Flag();   // Still picture.
  if (in.Flag()) {
    in.Bits(5);  // The reduced header's one level.
  } else {
    bool hasDecoderModel = false;
    uint32_t delayBits = 0;
    if (in.Flag()) {  // Timing.
      in.Bits(32);
      in.Bits(32);
      if (in.Flag()) in.SkipVariableLength();
      hasDecoderModel = in.Flag();
      if (hasDecoderModel) {
        delayBits = in.Bits(5) + 1;
        in.Bits(32);
        in.Bits(10);  // Two more lengths.
      }
    }
    const bool hasDisplayDelays = in.Flag();
    for (uint32_t points = in.Bits(5) + 1; points > 0; --points) {
      in.Bits(12);  // Which layers.
      constexpr uint32_t kHighestLevelWithoutTier = 7;
      if (in.Bits(5) > kHighestLevelWithoutTier) in.Flag();
      if (hasDecoderModel && in.Flag()) in.Bits(2 * delayBits + 1);
      if (hasDisplayDelays && in.Flag()) in.Bits(4);
    }
  }
  const uint32_t widthBits = in.Bits(4) + 1;
  const uint32_t heightBits = in.Bits(4) + 1;
  const uint32_t width = in.Bits(widthBits) + 1;
  return {width, in.Bits(heightBits) + 1};
}

uint64_t ReadLeb128(ByteReader& in) {
  constexpr int kMostBytes = 8;
  uint64_t value = 0;
  for (int i = 0; i < kMostBytes; ++i) {
    const uint8_t byte = in.U8();
    value |= uint64_t{byte & 0x7Fu} << (7 * i);
    if ((byte & 0x80) == 0) return value;
  }
  ThrowQUORError(eQUORErrorFailed);
}

// The sequence header among the first OBUs of an item, before any frame.
std::optional<QUORDimension> ReadCodedSize(ByteView data) {
  constexpr uint32_t kSequenceHeader = 1;
  constexpr uint32_t kTemporalDelimiter = 2;
  constexpr uint32_t kMetadata = 5;
  constexpr uint32_t kPadding = 15;
  for (ByteReader in(data, eQUORErrorFailed); in.Remaining() > 0;) {
    const uint8_t header = in.U8();
    const uint32_t type = header >> 3 & 15u;
    if ((header & 4) != 0) in.U8();  // The extension: temporal and spatial layer.
    const uint64_t size = (header & 2) != 0 ? ReadLeb128(in) : in.Remaining();
    if (type == kSequenceHeader) {
      return ReadLargestFrame(BitReader(in.Take(std::min<uint64_t>(size, in.Remaining()))));
    }
    if (type != kTemporalDelimiter && type != kMetadata && type != kPadding) break;
    in.Skip(size);
  }
  return std::nullopt;
}

}  // namespace

std::optional<OverstatedSize> FindOverstatedSize(InputStream& stream, uint64_t length) {
  const MetaBox box = ReadMetaBox(stream, length);
  ByteReader file(box.bytes, eQUORErrorFailed);
  ByteReader meta = ReadBox(file).body;
  meta.Skip(sizeof(FullBoxHeader));
  const uint32_t id = FindPrimaryItemId(meta);
  if (!StartsWith(FindItemType(FindBox(meta, "iinf"), id), "av01")) return std::nullopt;

  std::optional<QUORDimension> claimed;
  uint64_t sidesOffset = 0;
  for (Box& property : FindProperties(FindBox(meta, "iprp"), id)) {
    if (!property.Is("ispe")) continue;
    property.body.Skip(sizeof(FullBoxHeader));
    sidesOffset =
        box.offset + static_cast<uint64_t>(property.body.Rest().data() - box.bytes.data());
    const uint32_t width = property.body.U32BE();
    claimed = QUORDimension(width, property.body.U32BE());
  }
  const std::optional<Extent> extent = FindFirstExtent(FindBox(meta, "iloc"), id);
  if (!claimed || !extent || extent->offset >= length) return std::nullopt;

  // A sequence header takes a few hundred bytes at the most: 32 operating points of 89 bits.
  constexpr uint64_t kMostHeaderBytes = 1024;
  const uint64_t rest = length - extent->offset;
  stream.SeekTo(extent->offset);
  const Bytes data = stream.ReadUpTo(
      std::min({kMostHeaderBytes, rest, extent->length == 0 ? rest : extent->length}));
  const std::optional<QUORDimension> coded = ReadCodedSize(data);
  if (!coded || (coded->width >= claimed->width && coded->height >= claimed->height)) {
    return std::nullopt;
  }
  return OverstatedSize{sidesOffset, *coded};
}

}  // namespace QUOR::Impl
