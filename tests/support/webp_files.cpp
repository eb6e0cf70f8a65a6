/*
 * Builds still and animated WebP files with libwebp's encoder and muxer, and decodes files back to
 * full canvases. Both makers compress each image to a bitstream of its own, put it into a mux and
 * assemble that to bytes; the random animation only draws frames and hands them to
 * MakeWebPAnimation. Memory that libwebp allocates for output is copied into a ByteVector and
 * released at once, and a failed mux or decoder call becomes an exception.
 */
#include "support/webp_files.h"

#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <random>

#include "support/host.h"

namespace QUOR::Test {
namespace {

void Expect(bool succeeded) {
  if (!succeeded) throw std::runtime_error("libwebp failed");
}

// Takes over memory that libwebp allocated. The struct comes by value, so the caller's own copy
// still points at the freed bytes and must not be used again.
ByteVector Take(WebPData data) {
  ByteVector bytes(data.bytes, data.bytes + data.size);
  WebPDataClear(&data);
  return bytes;
}

ByteVector Assemble(WebPMux* mux) {
  WebPData file;
  Expect(WebPMuxAssemble(mux, &file) == WEBP_MUX_OK);
  return Take(file);
}

ByteVector Compress(const Image& image, bool lossless) {
  constexpr float kQuality = 75;
  // The pack lets one body serve both signatures: the lossy encoders take a quality before the
  // output pointer, the lossless ones take nothing there. A failed encode reports size 0 and so
  // yields an empty vector.
  const auto compress = [&](auto encode, auto... quality) {
    uint8_t* bytes = nullptr;
    const size_t size = encode(image.bytes.data(), image.size.width, image.size.height,
                               image.rowBytes, quality..., &bytes);
    return Take({bytes, size});
  };
  const bool hasAlpha = image.componentCount == 4;
  return lossless ? compress(hasAlpha ? WebPEncodeLosslessRGBA : WebPEncodeLosslessRGB)
                  : compress(hasAlpha ? WebPEncodeRGBA : WebPEncodeRGB, kQuality);
}

// Invisible, opaque and partly transparent pixels in equal shares.
void MixAlpha(Image& image) {
  for (size_t i = 3; i < image.bytes.size(); i += 4) {
    uint8_t& alpha = image.bytes[i];
    // Remainder 0 becomes 0, remainder 1 becomes 255 and remainder 2 stays: 9 turns into 0, 10
    // into 255, and 11 is kept.
    if (alpha % 3 != 2) alpha = alpha % 3 * 255;
  }
}

}  // namespace

ByteVector MakeWebP(const Image& image, bool lossless, const std::vector<WebPChunk>& chunks) {
  const ByteVector bare = Compress(image, lossless);
  const WebPData bitstream = {bare.data(), bare.size()};
  // With false the mux refers to the bytes without copying them, so `bare` must outlive it; being
  // declared earlier, it is destroyed later.
  const Handle<WebPMux> mux(WebPMuxCreate(&bitstream, false), WebPMuxDelete);
  for (const WebPChunk& chunk : chunks) {
    const WebPData data = {chunk.bytes.data(), chunk.bytes.size()};
    Expect(WebPMuxSetChunk(mux.get(), chunk.name.c_str(), &data, false) == WEBP_MUX_OK);
  }
  return Assemble(mux.get());
}

ByteVector MakeWebPAnimation(QUORDimension canvas, const std::vector<WebPTestFrame>& frames,
                             int loopCount) {
  const Handle<WebPMux> mux(WebPMuxNew(), WebPMuxDelete);
  for (const WebPTestFrame& frame : frames) {
    const ByteVector bitstream = Compress(frame.image, frame.lossless);
    const WebPMuxFrameInfo info = {
        .bitstream = {bitstream.data(), bitstream.size()},
        .x_offset = static_cast<int>(frame.origin.x),
        .y_offset = static_cast<int>(frame.origin.y),
        .duration = frame.duration,
        .id = WEBP_CHUNK_ANMF,
        .dispose_method = frame.disposes ? WEBP_MUX_DISPOSE_BACKGROUND : WEBP_MUX_DISPOSE_NONE,
        .blend_method = frame.blends ? WEBP_MUX_BLEND : WEBP_MUX_NO_BLEND};
    // Here the mux must copy, since `bitstream` is gone at the end of each pass.
    Expect(WebPMuxPushFrame(mux.get(), &info, true) == WEBP_MUX_OK);
  }
  const WebPMuxAnimParams parameters = {.bgcolor = 0xFF336699, .loop_count = loopCount};
  Expect(WebPMuxSetAnimationParams(mux.get(), &parameters) == WEBP_MUX_OK);
  // Without a set size libwebp would derive the canvas from the area the frames cover, which may
  // be smaller.
  Expect(WebPMuxSetCanvasSize(mux.get(), canvas.width, canvas.height) == WEBP_MUX_OK);
  return Assemble(mux.get());
}

ByteVector RandomWebPAnimation(QUORDimension canvas, uint32_t frameCount, uint32_t seed) {
  std::mt19937 random(seed);
  // Every choice draws from the one generator, so adding or moving a draw changes all later ones
  // for a given seed.
  const auto below = [&](uint32_t limit) { return static_cast<uint32_t>(random() % limit); };
  const bool mayHaveAlpha = seed % 4 != 0;
  std::vector<WebPTestFrame> frames(frameCount);
  for (WebPTestFrame& frame : frames) {
    QUORDimension size = canvas;
    if (below(5) != 0) {
      // Halving and doubling keeps offsets even, as the format requires. For a width of 10, x is 0
      // to 8, and at 8 the frame is 1 or 2 wide. Both canvas sides must be at least 2, or the
      // remainder would divide by zero.
      frame.origin = {below(canvas.width / 2) * 2, below(canvas.height / 2) * 2};
      size = {1 + below(canvas.width - frame.origin.x), 1 + below(canvas.height - frame.origin.y)};
    }
    const bool hasAlpha = mayHaveAlpha && below(4) != 0;
    frame.image = NoiseImage(size, hasAlpha ? 4 : 3, 8, random());
    if (hasAlpha) MixAlpha(frame.image);
    frame.blends = below(3) != 0;
    frame.disposes = below(2) != 0;
    frame.lossless = below(3) == 0;
  }
  return MakeWebPAnimation(canvas, frames);
}

std::vector<Image> ReadWebP(ByteSpan file) {
  const WebPData data = {file.data(), file.size()};
  const Handle<WebPAnimDecoder> decoder(WebPAnimDecoderNew(&data, nullptr), WebPAnimDecoderDelete);
  WebPAnimInfo info;
  Expect(WebPAnimDecoderGetInfo(decoder.get(), &info));

  std::vector<Image> frames(info.frame_count,
                            Image::Blank({info.canvas_width, info.canvas_height}, 4));
  for (Image& frame : frames) {
    uint8_t* canvas = nullptr;
    int timestamp = 0;
    Expect(WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp));
    // The decoder owns the canvas and reuses it for the next frame, so the pixels must be copied
    // now.
    std::copy_n(canvas, frame.bytes.size(), frame.bytes.data());
  }
  return frames;
}

}  // namespace QUOR::Test
