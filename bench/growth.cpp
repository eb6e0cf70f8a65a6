// How time and memory grow with the image, on the roads that most hosts take.

#include <memory>

#include "comparison.h"
#include "support/decoding.h"
#include "support/encoding.h"

namespace QUOR::Bench {
namespace {

using namespace Test;

// Takes the encoder as an rvalue so that callers can pass a temporary. The image is described
// before it is written, and closing yields the finished file.
ByteVector Encode(Encoding&& encoding, const Image& image) {
  encoding.Describe(image, eQUORColorSpaceRGB);
  encoding.Write(image);
  return encoding.Close();
}

ByteVector EncodeJpeg(const Image& image) {
  const auto options = Make(QUORLibCreateJpegEncodeOptions, QUORLibDestroyJpegEncodeOptions);
  return Encode(Encoding(QUORLibCreateEncoderForJPEG, options.get()), image);
}

ByteVector EncodePng(const Image& image) {
  const auto options = Make(QUORLibCreatePngEncodeOptions, QUORLibDestroyPngEncodeOptions);
  Check(QUORPngEncodeOptionsSetCompressionLevel(options.get(), 1));
  Check(QUORPngEncodeOptionsParallelPngEncode(options.get()));
  return Encode(Encoding(QUORLibCreateEncoderForPNG, options.get()), image);
}

ByteVector EncodeTiff(const Image& image) {
  const auto options = Make(QUORLibCreateTiffEncodeOptions, QUORLibDestroyTiffEncodeOptions);
  return Encode(Encoding(QUORLibCreateEncoderForTIFF, options.get()), image);
}

using EncodeFunction = ByteVector (*)(const Image&);
using Job = std::function<void()>;

template <EncodeFunction kEncode>
Job Encodes(Image image) {
  // The job owns its image, because the mosaic it was made from is gone once preparation ends.
  return [image = std::move(image)] { kEncode(image); };
}

template <EncodeFunction kEncode, uint32_t kReduction = 1>
Job Decodes(Image image) {
  // Whole division: a side of 1000 becomes 250 at a reduction of 4. At a reduction of 1 the
  // resampling option is still set, with the full size as its target.
  const QUORDimension target(image.size.width / kReduction, image.size.height / kReduction);
  const Configure resize = [=](DecodeOptions* options) {
    QUORDecodeOptionsSetImageResampling(options, eQUORResamplingLanczosParallel, target);
  };
  const ByteVector file = kEncode(image);
  // The output buffer comes from a decoder with the same resize option, so it fits the reduced
  // picture. It is made here, outside the timed body, and the lambda is mutable because each run
  // writes into it.
  return [=, pixels = Decoding(file, resize).Allocate().bytes]() mutable {
    void* buffer = pixels.data();
    Check(QUORDecoderFillPixelPartBuffers(Decoding(file, resize), &buffer, 1, eQUORWholeImage));
  };
}

void Register(const std::string& road, Job (*prepare)(Image)) {
  // The sides give 1, 4, 16 and 64 megapixels. Each step has four times the pixels, so time that
  // grows in proportion grows fourfold too.
  for (const uint32_t side : {1000, 2000, 4000, 8000}) {
    const std::string megapixels = std::to_string(side * side / 1000000);
    const Comparison growth({.name = "growth/" + road + "/" + megapixels + "MP"}, [=] {
      // The job sits behind a shared_ptr because `run` is copied into both `ours` and the remark.
      // Copying the job itself would duplicate its pixels, 192 MB for the encoding of the largest
      // size.
      const auto job = std::make_shared<Job>(prepare(Mosaic({side, side})));
      const Job run = [=] { (*job)(); };
      return Contestants{.ours = run, .remark = [=] {
                           return std::to_string(PeakMemoryOf(run) >> 10) + " KB held";
                         }};
    });
  }
}

// The initializer registers the cases before main starts; the value itself is not used.
[[maybe_unused]] const bool kRegistered = [] {
  Register("jpeg_decode", Decodes<EncodeJpeg>);
  Register("jpeg_decode_to_quarter", Decodes<EncodeJpeg, 4>);
  Register("jpeg_encode", Encodes<EncodeJpeg>);
  Register("png_decode", Decodes<EncodePng>);
  Register("png_encode_level_1", Encodes<EncodePng>);
  Register("tiff_decode", Decodes<EncodeTiff>);
  Register("tiff_encode", Encodes<EncodeTiff>);
  return true;
}();

}  // namespace
}  // namespace QUOR::Bench
