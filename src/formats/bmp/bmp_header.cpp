#include "formats/bmp/bmp_header.h"

#include <cstdlib>

#include "base/byte_reader.h"

namespace QUOR::Impl {
namespace {

constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kHeaderSizeWithMasks = DibInfoHeader::kSize + sizeof(ChannelMasks);

uint32_t ReadU32(InputStream& stream) {
  return LoadLE<uint32_t>(stream.ReadArray<4>(eQUORErrorEndOfData).data());
}

// Answers with the offset of the pixels.
uint32_t ReadFileHeader(InputStream& stream) {
  for (const char letter : {'B', 'M'}) {
    Require(stream.ReadArray<1>(eQUORErrorEndOfData)[0] == letter, eQUORErrorInvalidBmpSignature);
  }
  stream.ReadArray<8>(eQUORErrorEndOfData);  // The file's size, often wrong, and reserved bytes.
  return ReadU32(stream);
}

BmpHeader ReadCoreHeader(InputStream& stream) {
  const auto bytes = stream.ReadArray<kCoreHeaderSize - 4>(eQUORErrorEndOfData);
  ByteReader in(bytes);
  const uint16_t width = in.U16LE();
  const uint16_t height = in.U16LE();
  in.Skip(2);  // Planes.
  DibFormat format(in.U16LE());
  Require(format.IsIndexed() || format.bitsPerPixel == 24, eQUORErrorUnsupportedBitDepth);
  format.ReadColorTable(stream, 0, 3);
  format.size = CheckedDibSize(width, height);
  return {.format = std::move(format)};
}

bool Fits(DibCompression compression, uint32_t bitsPerPixel) {
  switch (compression) {
    case DibCompression::kNone:
      return true;
    case DibCompression::kRle8:
      return bitsPerPixel == 8;
    case DibCompression::kRle4:
      return bitsPerPixel == 4;
    case DibCompression::kBitFields:
      return bitsPerPixel == 16 || bitsPerPixel == 32;
  }
  return false;
}

BmpHeader ReadInfoHeader(InputStream& stream, uint32_t headerSize) {
  // Sizes between the two headers' belong to a third kind, which ends in the middle of our fields.
  // No header is as small as the sizes below them, so those are a careless writer's.
  if (headerSize < kCoreHeaderSize) headerSize = DibInfoHeader::kSize;
  Require(headerSize >= DibInfoHeader::kSize, eQUORErrorInvalidHeader);
  std::array<uint8_t, DibInfoHeader::kSize> bytes{};
  stream.ReadExact(&bytes[4], bytes.size() - 4, eQUORErrorEndOfData);
  const DibInfoHeader info = DibInfoHeader::Parse(bytes);
  DibFormat format(info.bitsPerPixel);
  Require(Fits(info.compression, info.bitsPerPixel), eQUORErrorUnsupportedCompression);

  // The masks lie at the same place whether they are part of the header or follow it.
  const bool hasBitFields = info.compression == DibCompression::kBitFields;
  const uint32_t maskCount = headerSize >= kHeaderSizeWithMasks ? 4 : hasBitFields ? 3 : 0;
  ChannelMasks masks{};
  for (uint32_t i = 0; i < maskCount; ++i) masks[i] = ReadU32(stream);
  if (hasBitFields) format.masks = masks;

  if (format.IsIndexed()) {
    stream.Skip(headerSize - DibInfoHeader::kSize - 4 * maskCount);
    format.ReadColorTable(stream, info.colorsUsed);
  }
  format.size = CheckedDibSize(info.width, std::abs(int64_t{info.height}));
  return {.format = std::move(format),
          .compression = info.compression,
          .bottomUp = info.height > 0,
          .resolution = {eQUORResolutionPerMetre, static_cast<double>(info.xPixelsPerMetre),
                         static_cast<double>(info.yPixelsPerMetre)}};
}

}  // namespace

BmpHeader ReadBmpHeader(InputStream& stream) {
  const uint32_t pixelOffset = ReadFileHeader(stream);
  const uint32_t headerSize = ReadU32(stream);
  BmpHeader header =
      headerSize == kCoreHeaderSize ? ReadCoreHeader(stream) : ReadInfoHeader(stream, headerSize);
  header.pixelOffset = pixelOffset;
  stream.SeekTo(pixelOffset);
  return header;
}

}  // namespace QUOR::Impl
