/*
 * Builds ICNS files out of typed elements with repeatable noise for content. The four letters of a
 * type determine its dimensions, its bits per pixel and whether its data is packed. Noise is
 * seeded from the type, so the same type gives the same bytes each time.
 */
#include "support/icns_files.h"

#include <algorithm>

#include "support/byte_builder.h"

namespace QUOR::Test {
namespace {

// The four letters of a type and a 4-byte length, which counts these eight bytes too.
constexpr int kHeaderSize = 8;

QUORDimension SizeOf(const std::string& type) {
  // The letter for the size is first in masks (s8mk), second in 32-bit types (is32) and third
  // elsewhere (ics4). ICON and ICN# have none of the letters tested below and so get 32.
  const char letter = type.ends_with("mk") ? type[0] : type.ends_with("32") ? type[1] : type[2];
  if (letter == 'm') return {16, 12};
  const uint32_t side = letter == 's' ? 16 : letter == 'h' ? 48 : letter == 't' ? 128 : 32;
  return {side, side};
}

}  // namespace

ByteVector BuildIcns(const std::vector<IcnsPiece>& elements) {
  ByteBuilder body;
  for (const IcnsPiece& element : elements) {
    body.Text(element.type).BE(4, kHeaderSize + std::ssize(element.data)).Add(element.data);
  }
  return ByteBuilder()
      .Text("icns")
      .BE(4, kHeaderSize + std::ssize(body.bytes))
      .Add(body.bytes)
      .bytes;
}

ByteVector PackIcnsPlanes(const Image& image) {
  const uint32_t width = image.size.width;
  ByteBuilder out;
  for (uint32_t c = 0; c < 3; ++c) {
    for (uint32_t y = 0; y < image.size.height; ++y) {
      ByteVector row(width);
      for (uint32_t x = 0; x < width; ++x) row[x] = static_cast<uint8_t>(image.At(x, y, c));
      if (row == ByteVector(width, row[0])) {
        // A run of n equal bytes is coded as n + 125 and the byte, n literal bytes as n - 1 and
        // the bytes. For a row of 16 that is 141 or 15. A row is one packet, so its width has to
        // be from 3 to 128.
        out.BE(1, width + 125).BE(1, row[0]);
      } else {
        out.BE(1, width - 1).Add(row);
      }
    }
  }
  return out.bytes;
}

IcnsPiece NoiseIcnsElement(const std::string& type) {
  const QUORDimension size = SizeOf(type);
  // An ICON shows the same picture as the ICN# beside it.
  const uint32_t seed = size.width + (type == "ICON" ? '#' : type[3]);
  if (!type.ends_with("32")) {
    // A # type holds a 1-bit picture followed by its 1-bit mask, hence 2. With equal seeds, the
    // first 128 bytes of ICN# are exactly those of ICON.
    const uint32_t bits = type == "ICON" ? 1 : type[3] == '#' ? 2 : type[3] == '4' ? 4 : 8;
    return {type, NoiseImage({size.width * bits / 8, size.height}, 1, 8, seed).bytes};
  }
  Image image = NoiseImage(size, 3, 8, seed);
  // Uniform rows in the middle become runs, while the noise above and below becomes literals.
  std::fill(image.Row(4), image.Row(size.height - 4), 0x5A);
  // The data of it32 starts with four zero bytes before the planes.
  return {type, ByteBuilder().Zeros(type == "it32" ? 4 : 0).Add(PackIcnsPlanes(image)).bytes};
}

std::vector<ByteVector> SampleIcnsFiles() {
  const std::vector<std::string> sizes[] = {{"icm#", "icm4", "icm8"},
                                            {"ics4", "ics#", "ics8", "is32", "s8mk"},
                                            {"ICON", "l8mk", "ICN#", "icl4", "icl8", "il32"},
                                            {"ih32", "ich#", "ich4", "ich8", "h8mk"},
                                            {"it32", "t8mk"}};
  std::vector<ByteVector> files;
  for (const auto& types : sizes) {
    std::vector<IcnsPiece> elements;
    for (const std::string& type : types) elements.push_back(NoiseIcnsElement(type));
    files.push_back(BuildIcns(elements));
  }
  return files;
}

}  // namespace QUOR::Test
