/*
 * Parses and writes the info header and loads the colour table. Parse passes the header's fields
 * on unchecked: CheckedDibSize judges the size and the DibFormat constructor the depth. A
 * DibFormat must have its depth before it reads a colour table, since the length of a default
 * table follows from it.
 */
#include "formats/bmp/dib.h"

#include "base/byte_reader.h"

namespace QUOR::Impl {

DibInfoHeader DibInfoHeader::Parse(ByteView bytes) {
  ByteReader in(bytes);
  DibInfoHeader header;
  header.headerSize = in.U32LE();
  header.width = static_cast<int32_t>(in.U32LE());
  header.height = static_cast<int32_t>(in.U32LE());
  in.Skip(2);  // Planes.
  header.bitsPerPixel = in.U16LE();
  header.compression = static_cast<DibCompression>(in.U32LE());
  header.imageBytes = in.U32LE();
  header.xPixelsPerMetre = in.U32LE();
  header.yPixelsPerMetre = in.U32LE();
  header.colorsUsed = in.U32LE();
  return header;
}

void DibInfoHeader::Write(OutputStream& stream) const {
  stream.WriteU32LE(headerSize);
  stream.WriteU32LE(static_cast<uint32_t>(width));
  stream.WriteU32LE(static_cast<uint32_t>(height));
  stream.WriteU16LE(1);  // Planes.
  stream.WriteU16LE(bitsPerPixel);
  stream.WriteU32LE(static_cast<uint32_t>(compression));
  stream.WriteU32LE(imageBytes);
  stream.WriteU32LE(xPixelsPerMetre);
  stream.WriteU32LE(yPixelsPerMetre);
  stream.WriteU32LE(colorsUsed);
  stream.WriteU32LE(0);  // Important colours.
}

QUORDimension CheckedDibSize(int64_t width, int64_t height) {
  // The 64-bit arguments let a height of INT32_MIN be negated after widening; the resulting
  // 2147483648 is refused here. The widest row allowed, 536870911 pixels of 4 bytes, takes
  // 2147483644 bytes.
  Require(width > 0 && width <= INT32_MAX / 4 && height > 0 && height <= INT32_MAX,
          eQUORErrorInvalidDimensions);
  return {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
}

DibFormat::DibFormat(uint32_t bitCount)
    : bitsPerPixel(bitCount), masks(bitCount == 16 ? kDefaultMasks16 : kDefaultMasks32) {
  Require(bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 ||
              bitCount == 32,
          eQUORErrorUnsupportedBitDepth);
}

uint64_t DibFormat::ColorTableBytes(uint32_t colorsUsed, uint32_t entryBytes) const {
  // With 8 bits and colorsUsed 0 this gives 256 * 4 = 1024 bytes; with 24 bits and 0 it gives
  // none. The 64-bit product cannot wrap.
  return uint64_t{colorsUsed == 0 && IsIndexed() ? 1u << bitsPerPixel : colorsUsed} * entryBytes;
}

void DibFormat::ReadColorTable(InputStream& stream, uint32_t colorsUsed, uint32_t entryBytes) {
  const uint64_t tableBytes = ColorTableBytes(colorsUsed, entryBytes);
  const Bytes table = stream.ReadUpTo(tableBytes);
  // A short table fails before the palette is sized, so a huge colorsUsed in a truncated file does
  // not enlarge it.
  Require(table.size() == tableBytes, eQUORErrorEndOfData);

  palette.resize(3 * (tableBytes / entryBytes));
  for (size_t i = 0; i < PaletteSize(); ++i) {
    std::reverse_copy(&table[i * entryBytes], &table[i * entryBytes] + 3, &palette[3 * i]);
  }
}

}  // namespace QUOR::Impl
