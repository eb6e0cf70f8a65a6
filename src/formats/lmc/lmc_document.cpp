/*
 * Parses the structure of an LMC document from front to back: header, palette, resources, layer
 * section and the header of the composite's image data. One FieldReader passes through the
 * sections and counts its own position, so a section's function must leave it where the next
 * begins; ReadLayerSection answers with that offset instead. The rows themselves stay unread, and
 * just their offsets and PackBits lengths are recorded. ReadImageDataHeader seeks for itself, so
 * it also serves later, when a layer's channel is decoded.
 */
#include "formats/lmc/lmc_document.h"

#include <bitset>
#include <cstdlib>

#include "base/byte_reader.h"

namespace QUOR::Impl {
namespace {

constexpr uint32_t kSignatureSize = 4;

enum ResourceId : uint16_t {
  kIccProfile = 1039,
  kTransparentIndex = 1047,
  kExif1 = 1058,
  kExif3 = 1059,
  kXmp = 1060,
  kIptc = 1061,
};

// Reads big-endian fields, and counts the bytes so that the host need not tell positions.
class FieldReader {
 public:
  FieldReader(InputStream& stream, uint64_t position, QUORError onShort = eQUORErrorEndOfData)
      : stream_(stream), position_(position), onShort_(onShort) {}

  // The same place in the file, under another code.
  FieldReader FailingWith(QUORError onShort) const { return {stream_, position_, onShort}; }

  uint64_t Position() const { return position_; }
  // Adds in 64 bits, so that a 32-bit size from the file does not wrap round and seem to fit.
  bool HasRoom(uint64_t count, uint64_t end) const { return position_ + count <= end; }
  void Skip(uint64_t count) { MoveTo(position_ + count); }
  void MoveTo(uint64_t position) {
    // The unsigned difference wraps for a backward move, and the cast makes it negative: from 100
    // to 90 gives -10.
    stream_.Seek(static_cast<int64_t>(position - position_), eQUORSeekFromCurrent);
    position_ = position;
  }

  template <size_t kSize>
  std::array<uint8_t, kSize> Array() {
    position_ += kSize;
    return stream_.ReadArray<kSize>(onShort_);
  }
  Bytes Block(uint64_t size) {
    Bytes bytes = stream_.ReadUpTo(size);
    Require(bytes.size() == size, onShort_);
    position_ += size;
    return bytes;
  }
  uint8_t U8() { return Array<1>()[0]; }
  uint16_t U16() { return LoadBE<uint16_t>(Array<2>().data()); }
  uint32_t U32() { return LoadBE<uint32_t>(Array<4>().data()); }
  int16_t I16() { return static_cast<int16_t>(U16()); }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  // Reads a signed field, so a length of 2^31 or more counts as negative and fails with
  // onNegative.
  uint32_t Length(QUORError onNegative = eQUORErrorReadFailed) {
    return CheckedCast<uint32_t>(I32(), onNegative);
  }

 private:
  InputStream& stream_;
  uint64_t position_;
  QUORError onShort_;
};

bool AllowsDepth(LmcColorMode mode, uint32_t depth) {
  switch (mode) {
    case LmcColorMode::kBitmap:
      return depth == 1 || depth == 8 || depth == 16;
    case LmcColorMode::kIndexed:
      return depth == 8;
    case LmcColorMode::kGrey:
    case LmcColorMode::kRGB:
    case LmcColorMode::kCMYK:
    case LmcColorMode::kLab:
      return depth == 8 || depth == 16;
  }
  // Reached by mode numbers outside the enum, since ReadHeader casts whatever the file holds.
  ThrowQUORError(eQUORErrorUnsupportedColorSpace);
}

LmcHeader ReadHeader(FieldReader& in) {
  Require(StartsWith(in.Array<kSignatureSize>(), "4WLC"), eQUORErrorInvalidLmcSignature);
  Require(in.U16() == 1, eQUORErrorUnsupportedVersion);
  in.Array<6>();  // Reserved.
  LmcHeader header;
  header.channelCount = in.U16();
  header.size.height = in.U32();
  header.size.width = in.U32();
  header.depth = in.U16();
  header.mode = static_cast<LmcColorMode>(in.U16());
  Require(AllowsDepth(header.mode, header.depth), eQUORErrorUnsupportedBitDepth);
  return header;
}

void ReadColorModeData(FieldReader& in, LmcDocument& document) {
  constexpr uint32_t kEntries = LmcDocument::kPaletteEntries;
  const uint32_t length = in.Length(eQUORErrorInvalidValue);
  // A length other than 768 leaves the palette as zeros.
  if (length != document.palette.size()) return in.Skip(length);
  for (uint32_t c = 0; c < 3; ++c) {
    const auto plane = in.Array<kEntries>();
    // The file stores 256 reds, then the greens, then the blues. The green of entry 5 goes to
    // palette[16].
    for (uint32_t i = 0; i < kEntries; ++i) document.palette[3 * i + c] = plane[i];
  }
}

void ReadResource(FieldReader& in, uint16_t id, uint32_t size, LmcResources& resources) {
  if (id == kIccProfile) resources.iccProfile = in.Block(size);
  if (id == kXmp) resources.xmp = in.Block(size);
  if (id == kIptc) resources.iptc = in.Block(size);
  if (id == kExif1) resources.exif1 = in.Block(size);
  if (id == kExif3) resources.exif3 = in.Block(size);
  if (id == kTransparentIndex) {
    Require(size == 2, eQUORErrorFailed);
    const uint16_t index = in.U16();
    if (index < LmcDocument::kPaletteEntries) resources.transparentIndex = index;
  }
}

// A block that reaches beyond the section ends the walk.
LmcResources ReadResources(FieldReader& in) {
  constexpr uint32_t kShortestBlock = kSignatureSize + 2 + 2 + 4;
  const uint32_t length = in.Length();
  const uint64_t end = in.Position() + length;
  LmcResources resources;
  std::bitset<UINT16_MAX + 1> seen;
  while (in.HasRoom(kShortestBlock, end)) {
    in.Skip(kSignatureSize);
    const uint16_t id = in.U16();
    // Names of 4 and of 5 bytes both skip 5, which makes 6 with the length byte. An empty name
    // skips 1.
    in.Skip(in.U8() | 1);  // The name, padded so that it is even with its length byte.
    // The loop's check allowed for an empty name, and a longer one may have used up the room.
    if (!in.HasRoom(4, end)) break;
    const uint32_t size = in.U32();
    if (!in.HasRoom(size, end)) break;

    // Data of odd size is followed by a pad byte, so 5 bytes take up 6. This is computed before
    // ReadResource, which moves the position for the ids it knows.
    const uint64_t next = in.Position() + size + size % 2;
    if (!seen[id]) ReadResource(in, id, size, resources);
    seen[id] = true;
    in.MoveTo(next);
  }
  // Moves forward over a rest too short for a block, or back if a name or pad byte led past the
  // end.
  in.MoveTo(end);
  return resources;
}

LmcLayerRecord ReadLayerRecord(FieldReader& in) {
  // Braced initializers are evaluated in order, so the fields are read as the file has them.
  LmcLayerRecord layer = {.top = in.I32(), .left = in.I32(), .bottom = in.I32(), .right = in.I32()};
  for (uint32_t count = in.U16(); count > 0; --count) {
    layer.channels.push_back({.id = in.I16(), .length = in.U32()});
  }
  in.Array<kSignatureSize + 4>();  // The blend mode.
  layer.opacity = in.U8();
  in.Array<3>();  // Clipping, flags and filler.

  const uint32_t extraLength = in.U32();
  const uint64_t end = in.Position() + extraLength;
  if (extraLength != 0) {
    in.Skip(in.U32());  // Mask data.
    in.Skip(in.U32());  // Blending ranges.
    in.U8();            // The length of the name.
  }
  in.MoveTo(end);
  return layer;
}

// The channels' data follows the records, in the same order.
Vector<LmcLayerRecord> ReadLayerRecords(FieldReader in, uint32_t count) {
  Vector<LmcLayerRecord> layers;
  while (layers.size() < count) layers.push_back(ReadLayerRecord(in));
  uint64_t offset = in.Position();
  for (LmcLayerRecord& layer : layers) {
    for (LmcLayerChannel& channel : layer.channels) {
      // Data starting at 1000 with lengths 50 and 70 gives offsets 1000 and 1050, and the next
      // layer starts at 1120.
      channel.offset = std::exchange(offset, offset + channel.length);
    }
  }
  return layers;
}

// Without layer records, the tagged blocks at the end of the section may still tell.
bool FindMergedTransparency(FieldReader& in, uint64_t end) {
  constexpr uint32_t kBlockHeaderSize = kSignatureSize + 4 + 4;
  if (in.HasRoom(4, end)) in.Skip(in.Length());  // The global layer mask.
  while (in.HasRoom(kBlockHeaderSize, end)) {
    in.Skip(kSignatureSize);
    const auto key = in.Array<4>();
    const uint32_t length = in.U32();
    if (StartsWith(key, "Mtrn") || StartsWith(key, "Mt16")) return true;
    if (StartsWith(key, "Layr") || StartsWith(key, "Lr16")) return in.I16() < 0;
    in.Skip(length);
  }
  return false;
}

// Answers with the offset behind the section.
uint64_t ReadLayerSection(FieldReader& in, LmcDocument& document) {
  const uint32_t length = in.Length();
  const uint64_t end = in.Position() + length;
  if (length == 0) return end;
  if (in.Length() == 0) {
    document.hasMergedTransparency = FindMergedTransparency(in, end);
    return end;
  }
  const int count = in.I16();
  document.hasMergedTransparency = count < 0;
  // The copied reader moves the shared stream, so the original's position is out of date
  // afterwards. The caller goes on from the returned offset with a seek of its own.
  document.layers = ReadLayerRecords(in.FailingWith(eQUORErrorInvalidArgument), std::abs(count));
  return end;
}

}  // namespace

QUORDimension LmcLayerRecord::Size() const {
  const auto side = [](int64_t from, int64_t to) {
    // Taken in 64 bits, since the distance between two 32-bit edges can be too large for 32 signed
    // bits. Equal edges are allowed and give 0.
    Require(from <= to && to - from <= INT32_MAX, eQUORErrorInvalidDimensions);
    return static_cast<uint32_t>(to - from);
  };
  return {side(left, right), side(top, bottom)};
}

LmcDocument ReadLmcDocument(InputStream& stream) {
  // Sets the count without seeking, so the stream must stand at its beginning.
  FieldReader in(stream, 0);
  LmcDocument document = {.header = ReadHeader(in)};
  ReadColorModeData(in, document);
  document.resources = ReadResources(in);
  const uint64_t imageData = ReadLayerSection(in, document);
  document.composite = ReadImageDataHeader(
      stream, imageData, uint64_t{document.header.channelCount} * document.header.size.height);
  return document;
}

LmcImageData ReadImageDataHeader(InputStream& stream, uint64_t offset, uint64_t rowCount) {
  enum Compression : uint16_t { kRaw = 0, kPackBits = 1 };
  stream.SeekTo(offset);
  FieldReader in(stream, offset);
  const uint16_t compression = in.U16();
  Require(compression == kRaw || compression == kPackBits, eQUORErrorUnsupportedCompression);
  const bool packBits = compression == kPackBits;
  // The fields are initialized in order, so Position() is taken after the row table has been read.
  // For 3 channels of 400 rows that table has 2400 bytes.
  return {.packBits = packBits,
          .rowTable = in.Block(packBits ? 2 * rowCount : 0),
          .offset = in.Position()};
}

}  // namespace QUOR::Impl
