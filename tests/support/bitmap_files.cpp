/*
 * Puts BMP and icon files together from a Dib, and sets up the library's encoders for both
 * formats. One routine writes the header, masks and colors; a BMP then gets a file header in
 * front, while an icon bitmap gets its mask behind the pixels and goes into a directory. The
 * samples run through the bit depths, header sizes and compressions by changing single fields of a
 * noise bitmap.
 */
#include "support/bitmap_files.h"

#include "support/byte_builder.h"
#include "support/libpng_judge.h"

namespace QUOR::Test {
namespace {

constexpr uint32_t kCoreHeaderSize = 12;

ByteVector NoiseRows(QUORDimension size, uint32_t bitsPerPixel, uint32_t seed) {
  // Rows are padded to 4 bytes: 9 pixels of 24 bits are 216 bits, so (216 + 31) / 32 * 4 = 28
  // bytes. The noise is made as an image of single bytes that wide.
  return NoiseImage({(size.width * bitsPerPixel + 31) / 32 * 4, size.height}, 1, 8, seed).bytes;
}

ByteVector HeaderAndColors(const Dib& dib) {
  const bool core = dib.headerSize == kCoreHeaderSize;
  const int sideBytes = core ? 2 : 4;
  ByteBuilder out;
  out.LE(4, dib.headerSize).LE(sideBytes, dib.width).LE(sideBytes, dib.height);
  out.LE(2, 1).LE(2, dib.bitsPerPixel);
  if (!core) {
    out.LE(4, dib.compression).LE(4, 0).LE(4, 2835).LE(4, 3780).LE(4, dib.colorsUsed).LE(4, 0);
  }
  for (const uint32_t mask : dib.masks) out.LE(4, mask);
  // This only grows the header. A 124-byte one has its masks inside and is filled up with zeros; a
  // 40-byte one with three masks stays at 52 bytes.
  if (out.bytes.size() < dib.headerSize) out.bytes.resize(dib.headerSize);
  for (size_t i = 0; i < dib.palette.size(); i += 3) {
    // Little-endian order turns the triple around: red 1, green 2, blue 3 is stored as 3, 2, 1,
    // and then a 0 unless the header is a core one.
    out.LE(core ? 3 : 4, dib.palette[i] << 16 | dib.palette[i + 1] << 8 | dib.palette[i + 2]);
  }
  return out.bytes;
}

}  // namespace

Dib NoiseDib(QUORDimension size, uint16_t bitsPerPixel) {
  return {.width = static_cast<int32_t>(size.width),
          .height = static_cast<int32_t>(size.height),
          .bitsPerPixel = bitsPerPixel,
          .palette = bitsPerPixel > 8 ? ByteVector() : NoiseImage({1u << bitsPerPixel, 1}, 3).bytes,
          .pixels = NoiseRows(size, bitsPerPixel, 2)};
}

ByteVector BuildBmp(const Dib& dib) {
  constexpr int kFileHeaderSize = 14;
  constexpr int kGap = 2;  // Pixels need not follow at once.
  const ByteVector header = HeaderAndColors(dib);
  // With a 40-byte header and no colors this is 14 + 40 + 2 = 56.
  const int64_t offset = kFileHeaderSize + std::ssize(header) + kGap;
  ByteBuilder out;
  out.Text("BM").LE(4, offset + std::ssize(dib.pixels)).LE(4, 0).LE(4, offset);
  return out.Add(header).Zeros(kGap).Add(dib.pixels).bytes;
}

ByteVector BuildIconBitmap(Dib dib, const ByteVector& mask) {
  // A 5 by 3 icon says 6 here, for its color rows and its mask rows.
  dib.height *= 2;
  return ByteBuilder().Add(HeaderAndColors(dib)).Add(dib.pixels).Add(mask).bytes;
}

ByteVector NoiseIconMask(QUORDimension size) { return NoiseRows(size, 1, 3); }

ByteVector BuildIcon(const std::vector<ByteVector>& images, bool cursor) {
  // Starts at the end of the file, and each directory entry steps back by its image's size. Images
  // of 10 and 20 bytes end at 68, so the first is at 58 and the second at 38, which is why the
  // images are added last to first.
  int64_t offset = 6 + 16 * std::ssize(images);
  for (const ByteVector& image : images) offset += std::ssize(image);

  ByteBuilder out;
  out.LE(2, 0).LE(2, cursor ? 2 : 1).LE(2, std::ssize(images));
  for (const ByteVector& image : images) {
    offset -= std::ssize(image);
    out.Zeros(8).LE(4, std::ssize(image)).LE(4, offset);
  }
  for (size_t i = images.size(); i-- > 0;) out.Add(images[i]);
  return out.bytes;
}

std::vector<ByteVector> SampleBmpFiles() {
  std::vector<ByteVector> files;
  for (const uint16_t bits : {1, 4, 8, 16, 24, 32}) {
    Dib dib = NoiseDib({9, 7}, bits);
    files.push_back(BuildBmp(dib));
    if (bits == 16 || bits == 32) {
      dib.headerSize = bits == 16 ? 40 : 124;
      // A negative height means that the rows are stored from the top down.
      dib.height = -dib.height;
      dib.compression = kDibBitFields;
      dib.masks = {0xF800, 0x07E0, 0x001F};
      // Ten bits for each color and two for alpha; the 16-bit masks above are 5-6-5.
      if (bits == 32) dib.masks = {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000};
    } else {
      dib.headerSize = kCoreHeaderSize;
    }
    files.push_back(BuildBmp(dib));
  }
  for (const uint16_t bits : {4, 8}) {
    Dib dib = NoiseDib({9, 7}, bits);
    dib.compression = bits == 4 ? kDibRle4 : kDibRle8;
    // A run of 3, then 4 literal pixels. They take 2 bytes at 4 bits each but 4 bytes at 8 bits,
    // hence the insertion below.
    dib.pixels = {3, 0x12, 0, 4, 1, 2};
    if (bits == 8) dib.pixels.insert(dib.pixels.end(), {3, 4});
    // End of row, a jump by 3 right and 2 up, a run of 20 that goes beyond the 9 columns, end of
    // row, a run of 1, end of bitmap.
    dib.pixels.insert(dib.pixels.end(), {0, 0, 0, 2, 3, 2, 20, 0x34, 0, 0, 1, 5, 0, 1});
    files.push_back(BuildBmp(dib));
  }
  return files;
}

std::vector<ByteVector> SampleIconFiles() {
  constexpr QUORDimension kSize = {5, 3};
  const ByteVector png = WriteWithLibpng(NoiseImage({7, 8}, 4));
  std::vector<ByteVector> files;
  for (const uint16_t bits : {1, 4, 8, 16, 24, 32}) {
    const ByteVector bitmap = BuildIconBitmap(NoiseDib(kSize, bits), NoiseIconMask(kSize));
    files.push_back(BuildIcon({bitmap}, bits == 1));
    if (bits == 32) files.push_back(BuildIcon({png, bitmap, png}));
  }
  return files;
}

BmpEncoding::BmpEncoding(MemoryStream* file)
    : Encoding(QUORLibCreateEncoderForBMP,
               Make(QUORLibCreateBmpEncodeOptions, QUORLibDestroyBmpEncodeOptions).get(), file) {}

QUORError BmpEncoding::SetPalette(ByteSpan palette) const {
  constexpr uint32_t kDepths[] = {8, 8, 8};
  return QUOREncoderSetPaletteInfo(*this, static_cast<uint32_t>(palette.size() / 3), 3, 0, kDepths,
                                   8, palette.data());
}

IconEncoding::IconEncoding(MemoryStream* file)
    : Encoding(QUORLibCreateEncoderForICON,
               Make(QUORLibCreateIconEncodeOptions, QUORLibDestroyIconEncodeOptions).get(), file) {}

}  // namespace QUOR::Test
