/*
 * Stores test images with samples of up to 16 bits in any component order, and makes, rearranges
 * and compares them. Access goes through At and Set, which turn pixel and component into a bit
 * position; the other functions are built on them and on one loop over all samples. Functions that
 * derive an image start from Blank and fill it, leaving their source alone. Samples of less than a
 * byte are packed from the high bits down, and those of 16 bits are big-endian.
 */
#include "support/image.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <ostream>
#include <random>
#include <stdexcept>

namespace QUOR::Test {
namespace {

// Goes by row, then pixel, then component. The random images draw their numbers in this order, so
// changing it would change their content.
template <class Visit>
void ForEachSample(const Image& image, Visit visit) {
  for (uint32_t y = 0; y < image.size.height; ++y) {
    for (uint32_t x = 0; x < image.size.width; ++x) {
      for (uint32_t c = 0; c < image.componentCount; ++c) visit(x, y, c);
    }
  }
}

template <class SampleAt>
Image Filled(Image image, SampleAt sampleAt) {
  ForEachSample(image,
                [&](uint32_t x, uint32_t y, uint32_t c) { image.Set(x, y, c, sampleAt(x, y, c)); });
  return image;
}

template <class Visit>
void ForEachDifference(const Image& a, const Image& b, Visit visit) {
  if (a.size != b.size || a.componentCount != b.componentCount) {
    throw std::runtime_error("the images differ in size or components");
  }
  ForEachSample(a, [&](uint32_t x, uint32_t y, uint32_t c) {
    const uint32_t first = a.At(x, y, c), second = b.At(x, y, c);
    // The samples are unsigned, so the smaller is taken from the larger to keep the difference
    // from wrapping.
    visit(std::max(first, second) - std::min(first, second));
  });
}

uint32_t MaxSample(uint32_t bitDepth) { return (1u << bitDepth) - 1; }

// order[c] is the place of component c within its pixel. In 8-bit BGR, with order 2, 1, 0, red of
// pixel 2 is at bit 2 * 24 + 2 * 8 = 64.
uint64_t BitOffset(const Image& image, uint32_t x, uint32_t c) {
  return uint64_t{x} * image.bitsPerPixel + uint64_t{image.order[c]} * image.bitDepth;
}

}  // namespace

Image Image::Blank(QUORDimension size, uint32_t componentCount, uint32_t bitDepth) {
  Image image = {size, componentCount, bitDepth, componentCount * bitDepth};
  // Rows are rounded up to whole bytes: 9 pixels of 1 bit take 2 bytes.
  image.rowBytes = (uint64_t{size.width} * image.bitsPerPixel + 7) / 8;
  image.order.resize(componentCount);
  std::iota(image.order.begin(), image.order.end(), 0);
  image.bytes.resize(image.rowBytes * size.height);
  return image;
}

uint32_t Image::At(uint32_t x, uint32_t y, uint32_t c) const {
  const uint64_t bit = BitOffset(*this, x, c);
  const uint8_t* byte = Row(y) + bit / 8;
  if (bitDepth == 16) return byte[0] << 8 | byte[1];
  // Moves the sample down to the lowest bits and masks off its neighbours. At 2 bits, pixel 1 of a
  // grey image starts at bit 2 and is shifted by 8 - 2 - 2 = 4. A sample may not straddle two
  // bytes.
  return *byte >> (8 - bitDepth - bit % 8) & MaxSample(bitDepth);
}

void Image::Set(uint32_t x, uint32_t y, uint32_t c, uint32_t value) {
  const uint64_t bit = BitOffset(*this, x, c);
  uint8_t* byte = Row(y) + bit / 8;
  if (bitDepth == 16) {
    byte[0] = static_cast<uint8_t>(value >> 8);
    byte[1] = static_cast<uint8_t>(value);
    return;
  }
  const uint32_t shift = 8 - bitDepth - bit % 8;
  // Only the sample's own bits are replaced, and excess bits of the value are dropped. Setting the
  // upper half of 0x3C to 0xA gives 0xAC.
  const uint32_t mask = MaxSample(bitDepth) << shift;
  *byte = static_cast<uint8_t>((*byte & ~mask) | (value << shift & mask));
}

Image Image::Rearranged(const std::vector<uint32_t>& newOrder, uint32_t samplesPerPixel,
                        uint32_t padding) const {
  // Blank is given the larger count to get the right bits per pixel; the real component count is
  // restored after it.
  Image image = Blank(size, std::max(samplesPerPixel, componentCount), bitDepth);
  image.componentCount = componentCount;
  image.order = newOrder;
  image.rowBytes += padding;
  // Unused samples and padding keep this filler. An RGB pixel 1, 2, 3 with order 2, 1, 0 and four
  // samples becomes 03 02 01 EE.
  image.bytes = ByteVector(image.rowBytes * size.height, 0xEE);
  return Filled(std::move(image), [&](uint32_t x, uint32_t y, uint32_t c) { return At(x, y, c); });
}

// The part has to lie within the image, as At checks no bounds. The result is in natural order and
// without padding, whatever the source has.
Image Image::Cropped(QUORPoint origin, QUORDimension part) const {
  return Filled(Blank(part, componentCount, bitDepth), [&](uint32_t x, uint32_t y, uint32_t c) {
    return At(origin.x + x, origin.y + y, c);
  });
}

// Components may be left out, reordered or repeated: {2} makes a one-component image of the third.
Image Image::Picked(const std::vector<uint32_t>& components) const {
  return Filled(Blank(size, static_cast<uint32_t>(components.size()), bitDepth),
                [&](uint32_t x, uint32_t y, uint32_t c) { return At(x, y, components[c]); });
}

Image NoiseImage(QUORDimension size, uint32_t componentCount, uint32_t bitDepth, uint32_t seed) {
  // The standard fixes this generator's sequence, so a seed gives the same image on every
  // platform.
  std::mt19937 random(seed);
  return Filled(Image::Blank(size, componentCount, bitDepth), [&](uint32_t, uint32_t, uint32_t) {
    return static_cast<uint32_t>(random()) & MaxSample(bitDepth);
  });
}

Image SmoothImage(QUORDimension size, uint32_t componentCount, uint32_t bitDepth) {
  std::minstd_rand random(1);
  return Filled(Image::Blank(size, componentCount, bitDepth),
                [&](uint32_t x, uint32_t y, uint32_t c) {
                  const double waves =
                      0.25 * std::sin(x / (11.0 + 4 * c) + c) + 0.2 * std::cos(y / (17.0 - 2 * c));
                  const double grain = static_cast<double>(random() % 100) / 5000;
                  // The sum stays between 0.05 and 0.97, so nothing has to be clipped: 8-bit
                  // samples run from 12 to 247.
                  return static_cast<uint32_t>((0.5 + waves + grain) * MaxSample(bitDepth));
                });
}

uint32_t MaxDifference(const Image& a, const Image& b) {
  uint32_t largest = 0;
  ForEachDifference(a, b, [&](uint32_t difference) { largest = std::max(largest, difference); });
  return largest;
}

double Psnr(const Image& a, const Image& b) {
  double squares = 0, count = 0;
  ForEachDifference(a, b, [&](double difference) {
    squares += difference * difference;
    ++count;
  });
  // Images that all differ by 1 at 8 bits give about 48.1 dB. Equal images give infinity, which
  // passes any lower bound.
  return 20 * std::log10(MaxSample(a.bitDepth)) - 10 * std::log10(squares / count);
}

}  // namespace QUOR::Test

std::ostream& QUOR::operator<<(std::ostream& out, QUORDimension size) {
  return out << size.width << " x " << size.height;
}
