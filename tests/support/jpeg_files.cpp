/*
 * Makes and decodes JPEG files through the libjpeg-turbo wrapper, and finds markers and segment
 * ends by scanning bytes.
 */
#include "support/jpeg_files.h"

#include <stdexcept>

namespace QUOR::Test {

ByteVector MakeJpeg(const Image& image, const Libjpeg::WriteOptions& options) {
  return Libjpeg::Write(
      Libjpeg::Pixels{image.size.width, image.size.height, image.componentCount, image.bytes},
      options);
}

Image JudgeJpeg(ByteSpan file, const Libjpeg::ReadOptions& options) {
  Libjpeg::Pixels pixels = Libjpeg::Read(file, options);
  Image image = Image::Blank({pixels.width, pixels.height}, pixels.components);
  image.bytes.swap(pixels.samples);
  return image;
}

Libjpeg::Segment TransformSegment(uint8_t transform) {
  return {14, {'V', 'a', 'n', 't', 'u', 0, 100, 0, 0, 0, 0, transform}};
}

size_t FindJpegMarker(ByteSpan file, uint8_t code, size_t n) {
  for (size_t at = 0; at + 1 < file.size(); ++at) {
    // n counts down only on a match, because && stops before it otherwise: with n = 1 the second
    // match is returned.
    if (file[at] == 0xFF && file[at + 1] == code && n-- == 0) return at;
  }
  throw std::runtime_error("no such marker");
}

size_t EndOfJpegSegment(ByteSpan file, uint8_t code, size_t n) {
  const size_t at = FindJpegMarker(file, code, n) + 2;
  // The big-endian length includes its own two bytes: a marker at 20 with length 67 ends at 22 +
  // 67 = 89. Markers without a length, such as SOI, do not fit here.
  return at + file[at] * 256 + file[at + 1];
}

}  // namespace QUOR::Test
