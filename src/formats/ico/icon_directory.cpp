#include "formats/ico/icon_directory.h"

#include "base/byte_reader.h"

namespace QUOR::Impl {
namespace {

constexpr uint32_t kHeaderSize = 6;
constexpr uint32_t kEntrySize = 16;
constexpr uint32_t kMaxEntries = 255;
enum FileType : uint16_t { kIcon = 1, kCursor = 2 };

IconEntry ReadEntry(InputStream& stream) {
  const auto bytes = stream.ReadArray<kEntrySize>(eQUORErrorInvalidHeader);
  ByteReader in(bytes);
  in.Skip(8);  // Sides, colour count, reserved byte, planes and depth: the image has its own.
  return {.size = in.U32LE(), .offset = in.U32LE()};
}

}  // namespace

IconDirectory ReadIconDirectory(InputStream& stream) {
  const auto bytes = stream.ReadArray<kHeaderSize>(eQUORErrorInvalidHeader);
  ByteReader in(bytes);
  const uint16_t reserved = in.U16LE();
  const uint16_t type = in.U16LE();
  const uint16_t count = in.U16LE();
  Require(reserved == 0 && (type == kIcon || type == kCursor) && count >= 1 && count <= kMaxEntries,
          eQUORErrorInvalidHeader);

  IconDirectory directory = {.isCursor = type == kCursor, .entries = Vector<IconEntry>(count)};
  for (IconEntry& entry : directory.entries) entry = ReadEntry(stream);
  return directory;
}

void WriteIconDirectory(OutputStream& stream, QUORDimension size, uint16_t bitsPerPixel,
                        uint32_t imageBytes) {
  stream.WriteU16LE(0);  // Reserved.
  stream.WriteU16LE(kIcon);
  stream.WriteU16LE(1);  // Entries.

  stream.WriteByte(static_cast<uint8_t>(size.width));
  stream.WriteByte(static_cast<uint8_t>(size.height));
  stream.WriteU16LE(0);  // Palette size, and a reserved byte.
  stream.WriteU16LE(1);  // Planes.
  stream.WriteU16LE(bitsPerPixel);
  stream.WriteU32LE(imageBytes);
  stream.WriteU32LE(kHeaderSize + kEntrySize);
}

}  // namespace QUOR::Impl
