/*
 * Times GIF decoding and encoding against giflib, then our own reading of one long animation
 * against that of many short ones. The photograph is first reduced to a palette by our encoder and
 * read back with giflib, so the encoding contestants start from the same indices and colours.
 */
#include "comparison.h"
#include "support/decoding.h"
#include "support/encoding.h"
#include "support/giflib.h"

namespace QUOR::Bench {
namespace {

using namespace Test;

ByteVector EncodeGif(const Image& image, const GifPalette& palette) {
  const auto options = Make(QUORLibCreateGifEncodeOptions, QUORLibDestroyGifEncodeOptions);
  Encoding gif(QUORLibCreateEncoderForGIF, options.get());
  const uint32_t depths[] = {8, 8, 8};
  // With no palette the encoder is told nothing about one and receives the image as it is;
  // otherwise the image holds indices into the palette.
  if (!palette.empty()) {
    Check(QUOREncoderSetPaletteInfo(gif, palette.size(), 3, 0, depths, 8, palette.data()));
  }
  gif.Describe(image);
  gif.Write(image);
  return gif.Close();
}

const GifFile& DitheredPhotograph() {
  // Made by the first case that asks and kept until the program ends, so a closure may hold a
  // pointer to it.
  static const GifFile file = ReadWithGiflib(EncodeGif(LargePhotograph(), {}));
  return file;
}

const Comparison kDecode({.name = "gif/decode", .peer = GiflibVersion(), .limit = 0.7}, [] {
  const auto file = std::make_shared<ByteVector>(WriteWithGiflib(DitheredPhotograph()));
  return Contestants{.ours = [=] { Decode(*file); }, .peer = [=] { ReadWithGiflib(*file); }};
});

const Comparison kEncode({.name = "gif/encode", .peer = GiflibVersion(), .limit = 0.8}, [] {
  const GifFile* file = &DitheredPhotograph();
  return Contestants{.ours = [=] { EncodeGif(file->frames[0].indices, file->palette); },
                     .peer = [=] { WriteWithGiflib(*file); }};
});

// Frames that all build on the ones before, asked for by number.
std::function<void()> ReadingByNumber(uint32_t frameCount, int times) {
  GifFile animation = {.size = {160, 120}, .palette = MakeGifPalette(256)};
  animation.frames.assign(frameCount,
                          {NoiseImage({80, 60}, 1), {40, 30}, GifControl{eQUORGifDisposalKeep}});
  return [=, file = WriteWithGiflib(animation)] {
    for (int time = 0; time < times; ++time) {
      // A new decoder for each pass, so no pass can profit from frames that an earlier one has
      // built.
      const Decoding gif(file);
      gif.Integer(eQUORFormatGIF, eQUORGifValueFrameCount);
      for (uint32_t frame = 0; frame < frameCount; ++frame) gif.Fill(frame);
    }
  };
}

// Both sides fill 1600 frames, so the ratio stays near 1 if a frame costs the same wherever it
// stands. If each frame were rebuilt from the first, 1600 x 1601 / 2 = 1,280,800 steps would stand
// against 16 x 5050 = 80,800, a ratio of about 16.
const Comparison kAnimation(
    {.name = "gif/1600-frames", .peer = "16 files of 100 frames", .limit = 1.2},
    [] { return Contestants{.ours = ReadingByNumber(1600, 1), .peer = ReadingByNumber(100, 16)}; });

}  // namespace
}  // namespace QUOR::Bench
