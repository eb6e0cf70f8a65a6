/*
 * Sets QUOR's WebP coding against a peer on the same images, as a table of cases for the
 * comparison harness. Each case joins a label and limits with a factory that builds the input and
 * returns two closures, one for each contestant. The decoding factories encode their file before
 * they return, so that work stays out of both closures.
 */
#include <webp/decode.h>
#include <webp/demux.h>

#include <memory>

#include "comparison.h"
#include "support/decoding.h"
#include "support/encoding.h"
#include "support/files.h"
#include "support/webp_files.h"

namespace QUOR::Bench {
namespace {

using Test::ByteVector;
using Test::Image;

Case AgainstLibwebp(const std::string& name) {
  // libwebp packs major, minor and revision into one byte each, so 0x010302 gives "libwebp 1.3"
  // and the revision is dropped.
  const int version = WebPGetDecoderVersion();
  return {.name = "webp/" + name,
          .peer = "libwebp " + std::to_string(version >> 16) + "." +
                  std::to_string(version >> 8 & 0xFF),
          .limit = 1.1,
          .limitOnOneCore = 1.1};
}

Contestants Decode(const Image& image, bool lossless) {
  // Both closures share this one file, and the pointer keeps it alive after the factory returns.
  const auto file = std::make_shared<ByteVector>(Test::MakeWebP(image, lossless));
  return {.ours = [=] { Test::Decode(*file); },
          .peer =
              [file, size = image.size] {
                // Three bytes a pixel is the layout that WebPDecodeRGBInto writes. The buffer is
                // allocated anew in each run.
                Image decoded = Image::Blank(size, 3);
                WebPDecodeRGBInto(file->data(), file->size(), decoded.bytes.data(),
                                  decoded.bytes.size(), decoded.rowBytes);
              }};
}

Contestants Encode(const Image& image, QUORWebPCompression compression) {
  // Both closures hold the image by reference, so it must outlive them; a temporary passed here
  // would dangle.
  const auto ours = [&image, compression] {
    const auto options =
        Test::Make(QUORLibCreateWebPEncodeOptions, QUORLibDestroyWebPEncodeOptions);
    Test::Check(QUORWebPEncodeOptionsSetCompressionType(options.get(), compression));
    const Test::Encoding encoding(QUORLibCreateEncoderForWEBP, options.get());
    encoding.Describe(image);
    encoding.Write(image);
  };
  return {.ours = ours, .peer = [&image, compression] {
            Test::MakeWebP(image, compression == eQUORWebPCompressionLossless);
          }};
}

// A half-transparent sprite wanders over a backdrop, so only the first frame is a key frame.
Contestants PlayAnimation(uint32_t frameCount) {
  constexpr QUORDimension kCanvas(480, 320);
  std::vector<Test::WebPTestFrame> frames = {{.image = Mosaic(kCanvas), .lossless = false}};
  const Image sprite = Test::SmoothImage({96, 96}, 4);
  for (uint32_t i = 1; i < frameCount; ++i) {
    // The moduli are the canvas less the sprite, 480 - 96 and 320 - 96, so the sprite never
    // crosses an edge. Frame 100 lies at 600 % 384 = 216 and 200 % 224 = 200. Both coordinates
    // stay even, as WebP's frame offsets must be.
    frames.push_back({.image = sprite,
                      .origin = {i * 6 % 384, i * 2 % 224},
                      .blends = true,
                      .disposes = i % 3 == 0,
                      .lossless = false});
  }
  const auto file = std::make_shared<ByteVector>(Test::MakeWebPAnimation(kCanvas, frames));

  const auto ours = [=] {
    const Test::Decoding decoder(*file);
    // One canvas serves the whole run: frames are asked for in rising order, and each call gets
    // the same buffer.
    Image canvas = decoder.Allocate();
    void* buffer = canvas.bytes.data();
    for (uint32_t i = 0; i < frameCount; ++i) {
      Test::Check(QUORDecoderFillPixelPartBuffers(decoder, &buffer, 1, i));
    }
  };
  const auto peer = [=] {
    // WebPData only points at the bytes; the captured file owns them while the decoder reads.
    const WebPData data = {file->data(), file->size()};
    const Test::Handle<WebPAnimDecoder> decoder(WebPAnimDecoderNew(&data, nullptr),
                                                WebPAnimDecoderDelete);
    uint8_t* canvas = nullptr;
    int timestamp = 0;
    while (WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp)) continue;
  };
  return {.ours = ours, .peer = peer};
}

// Lossless coding is slow enough to be measured on the photograph itself, of 4 megapixels.
const Comparison kCases[] = {
    {AgainstLibwebp("decode_lossy"), [] { return Decode(LargePhotograph(), false); }},
    {AgainstLibwebp("decode_lossless"), [] { return Decode(Test::Photograph(), true); }},
    {AgainstLibwebp("decode_100_frames"), [] { return PlayAnimation(100); }},
    {AgainstLibwebp("decode_400_frames"), [] { return PlayAnimation(400); }},
    {AgainstLibwebp("encode_lossy"),
     [] { return Encode(LargePhotograph(), eQUORWebPCompressionLossy); }},
    {AgainstLibwebp("encode_lossless"),
     [] { return Encode(Test::Photograph(), eQUORWebPCompressionLossless); }},
};

}  // namespace
}  // namespace QUOR::Bench
