/*
 * Times resampling and turning of pixels against libvips. Our resampling runs through the raw
 * encoder, while the turn calls ApplyImageOrientation directly. WithRawEncoder and WithVips return
 * closures that own their output, so repeated runs write to memory they already have.
 */
#include <vips/vips.h>

#include <memory>

#include "comparison.h"
#include "imaging/orientation.h"
#include "platform/processor.h"
#include "support/files.h"
#include "support/raw_encoding.h"

namespace QUOR::Bench {
namespace {

using Test::Image;
using VipsHandle = std::unique_ptr<VipsImage, void (*)(void*)>;

const int kAllThreads = static_cast<int>(Impl::GetProcessorCount());

VipsHandle Wrap(const Image& image) {
  // libvips does not copy these pixels, so the image must outlive the handle. It reads them as
  // three interleaved 8-bit bands without padding between rows.
  return {vips_image_new_from_memory(image.bytes.data(), image.bytes.size(),
                                     static_cast<int>(image.size.width),
                                     static_cast<int>(image.size.height), 3, VIPS_FORMAT_UCHAR),
          g_object_unref};
}

// Runs operation(in, &out) on the large photograph, into memory that exists already.
template <class Operation>
std::function<void()> WithVips(QUORDimension size, int threads, Operation operation) {
  if (VIPS_INIT("quor_bench") != 0) throw std::runtime_error(vips_error_buffer());
  // With its operation cache on, libvips could answer a repeated run with the result of an earlier
  // one, and the median would measure a lookup.
  vips_cache_set_max(0);
  // This setting holds for the whole process. Every case that uses libvips sets it again while
  // preparing, so a one-thread case does not slow the next.
  vips_concurrency_set(threads);
  return [=, result = std::make_shared<Image>(Image::Blank(size, 3))] {
    VipsImage* out = nullptr;
    // libvips works lazily: the operation merely sets up a pipeline, and writing the result
    // computes the pixels. Both wrappers live until the end of this statement, and a failed
    // operation skips the write.
    const bool failed = operation(Wrap(LargePhotograph()).get(), &out) != 0 ||
                        vips_image_write(out, Wrap(*result).get()) != 0;
    if (failed) throw std::runtime_error(vips_error_buffer());
    g_object_unref(out);
  };
}

// The stream keeps its memory from run to run, as the peer's target does.
std::function<void()> WithRawEncoder(Image image, const Test::RawSettings& settings) {
  return [=, image = std::move(image), file = Test::MemoryStream()]() mutable {
    file.position = 0;
    file.written = Test::EncodeRaw(image, settings, &file);
  };
}

// Reduces 5120 x 3200 to 1280 x 800, a sixteenth of the pixels. The caller must pair the method
// with the matching kernel and thread count, or the ratio compares different work.
Comparison Quarter(QUORResamplingMethod method, VipsKernel kernel, int threads) {
  const Case description = {
      .name = "resample/quarter/method" + std::to_string(method),
      .peer = std::string("libvips " VIPS_VERSION) + (threads == 1 ? ", one thread" : ""),
      .limit = 0.7};
  return {description, [=] {
            const Image& image = LargePhotograph();
            const QUORDimension size(image.size.width / 4, image.size.height / 4);
            const auto reduce = [=](VipsImage* in, VipsImage** out) {
              // A gap of 0 keeps libvips from shrinking by whole blocks first, so the kernel does
              // all of the reduction. The null pointer ends the list of options.
              return vips_reduce(in, out, 4, 4, "kernel", kernel, "gap", 0.0, nullptr);
            };
            return Contestants{.ours = WithRawEncoder(image, {method, size}),
                               .peer = WithVips(size, threads, reduce)};
          }};
}

// These initializers read kAllThreads, which therefore has to be defined above them.
const Comparison kQuarters[] = {
    Quarter(eQUORResamplingBicubicAutomatic, VIPS_KERNEL_CUBIC, kAllThreads),
    Quarter(eQUORResamplingCubic, VIPS_KERNEL_CUBIC, 1),
    Quarter(eQUORResamplingLanczos, VIPS_KERNEL_LANCZOS3, 1),
    Quarter(eQUORResamplingCubicParallel, VIPS_KERNEL_CUBIC, kAllThreads),
    Quarter(eQUORResamplingLanczosParallel, VIPS_KERNEL_LANCZOS3, kAllThreads)};

const Comparison kPreserveDetails({.name = "resample/double/method5"}, [] {
  // The crop has 1250 x 800 = 1,000,000 pixels, and the target doubles each side.
  const auto enlarge = WithRawEncoder(Test::Photograph().Cropped({1200, 400}, {1250, 800}),
                                      {eQUORResamplingPreserveDetails, {2500, 1600}});
  return Contestants{.ours = enlarge, .remark = [=] {
                       return "1 megapixel, " + std::to_string(PeakMemoryOf(enlarge) >> 20) + " MB";
                     }};
});

const Comparison kTurn(
    {.name = "orientation/turn90", .peer = "libvips " VIPS_VERSION, .limit = 1}, [] {
      const Image& image = LargePhotograph();
      const Impl::PixelView source = {Impl::PixelLayout::Packed(image.size, 3), image.bytes.data()};
      // A quarter turn swaps the sides, from 5120 x 3200 to 3200 x 5120, but keeps the byte count.
      // A copy of the source bytes therefore serves as the target, and its contents are
      // overwritten.
      const auto turn = [=, turned = image.bytes]() mutable {
        ApplyImageOrientation(source, eQUOROrientationRotateClockwise, turned.data());
      };
      const auto rotate = [](VipsImage* in, VipsImage** out) {
        return vips_rot(in, out, VIPS_ANGLE_D90, nullptr);
      };
      return Contestants{
          .ours = turn,
          .peer = WithVips({image.size.height, image.size.width}, kAllThreads, rotate)};
    });

}  // namespace
}  // namespace QUOR::Bench
