/*
 * Builds the images of palette indices that GIF tests start from, turns them into the RGB bytes to
 * expect, and sets GIF options or reads the frame count through a decoder. Digits and MixedIndices
 * make one byte for each pixel, which ColorsOf looks up in a palette.
 */
#pragma once

#include <gmock/gmock.h>

#include "support/decoding.h"
#include "support/giflib.h"

namespace QUOR::Test {

// One digit for each index, rows parted by spaces.
inline Image Digits(std::string_view text) {
  // Without a space the whole text is one row. "012 345" has 7 characters and a width of 3, so the
  // height is (7 + 1) / (3 + 1) = 2. The rows must be equally long for this division to hold.
  const auto width = static_cast<uint32_t>(std::min(text.find(' '), text.size()));
  Image image = Image::Blank({width, static_cast<uint32_t>(text.size() + 1) / (width + 1)}, 1);
  auto next = image.bytes.begin();
  for (char digit : text) {
    if (digit != ' ') *next++ = digit - '0';
  }
  return image;
}

// Noise in the upper half, which fills the string table, and runs below, which make long strings.
inline Image MixedIndices(QUORDimension size, uint32_t bits) {
  Image image = NoiseImage(size, 1);
  for (size_t i = 0; i < image.bytes.size(); ++i) {
    image.bytes[i] = (i < image.bytes.size() / 2 ? image.bytes[i] : i / 701) % (1u << bits);
  }
  return image;
}

inline Image ColorsOf(const Image& indices, const GifPalette& palette) {
  Image colors = Image::Blank(indices.size, 3);
  for (size_t i = 0; i < indices.bytes.size(); ++i) {
    std::ranges::copy(palette.at(indices.bytes[i]), &colors.bytes[3 * i]);
  }
  return colors;
}

inline void AskForColors(DecodeOptions* options) {
  Check(QUORDecodeOptionsSetPalette(options, eQUORPaletteOptionColors));
}

inline Configure WithCanvas(QUORGifCanvasMode mode) {
  return [mode](DecodeOptions* options) {
    Check(QUORDecodeOptionsSetIntValue(options, eQUORFormatGIF, eQUORGifOptionCanvasMode, mode));
  };
}

inline uint32_t CountFrames(const Decoding& gif) {
  return gif.Integer(eQUORFormatGIF, eQUORGifValueFrameCount).value();
}

}  // namespace QUOR::Test
