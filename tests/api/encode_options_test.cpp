/*
 * Checks how the C interface for encode options and encoders treats missing arguments and failing
 * memory. One helper takes each pair of create and destroy functions through the same steps, and a
 * second test passes null to setters and to encoder creations. The expected codes differ: a
 * missing argument gives eQUORErrorInvalidArgument, while a creation that runs out of memory gives
 * eQUORErrorFailed.
 */
#include <gtest/gtest.h>

#include "support/host.h"
#include "support/memory_stream.h"
#include "support/test_allocator.h"

namespace QUOR::Test {
namespace {

template <class Options>
void ExpectLifeInTheHostsMemory(QUORError (*create)(LibraryInstance*, Options**),
                                void (*destroy)(Options*)) {
  const auto made = Make(create, destroy);
  // A copy of the pointer, which the calls below may overwrite while `made` still owns the object
  // and destroys it at the end.
  Options* options = made.get();
  // Without a library the creation must return before it touches the output, which therefore still
  // holds the old pointer.
  EXPECT_EQ(create(nullptr, &options), eQUORErrorInvalidArgument);
  EXPECT_EQ(options, made.get());
  // From here the first allocation fails. This creation gets as far as clearing the output, unlike
  // the one without a library.
  const AllocationWatch failing(0);
  EXPECT_EQ(create(Library(), &options), eQUORErrorFailed);
  EXPECT_EQ(options, nullptr);
  // Destroying null must do nothing, so a host may pass on what a failed creation left behind.
  destroy(nullptr);
}

// GIF's are the runtime's.
TEST(EncodeOptions, ComeFromTheHostsAllocatorOrFailAlike) {
  // Each call deduces the options type from its two functions, so a create function paired with
  // another format's destroy function would not compile.
  ExpectLifeInTheHostsMemory(QUORLibCreateAVIFEncodeOptions, QUORLibDestroyAVIFEncodeOptions);
  ExpectLifeInTheHostsMemory(QUORLibCreateBmpEncodeOptions, QUORLibDestroyBmpEncodeOptions);
  ExpectLifeInTheHostsMemory(QUORLibCreateIconEncodeOptions, QUORLibDestroyIconEncodeOptions);
  ExpectLifeInTheHostsMemory(QUORLibCreateJpegEncodeOptions, QUORLibDestroyJpegEncodeOptions);
  ExpectLifeInTheHostsMemory(QUORLibCreateJXREncodeOptions, QUORLibDestroyJXREncodeOptions);
  ExpectLifeInTheHostsMemory(QUORLibCreatePdfEncodeOptions, QUORLibDestroyPdfEncodeOptions);
  ExpectLifeInTheHostsMemory(QUORLibCreatePngEncodeOptions, QUORLibDestroyPngEncodeOptions);
  ExpectLifeInTheHostsMemory(QUORLibCreateRawEncodeOptions, QUORLibDestroyRawEncodeOptions);
  ExpectLifeInTheHostsMemory(QUORLibCreateTiffEncodeOptions, QUORLibDestroyTiffEncodeOptions);
  ExpectLifeInTheHostsMemory(QUORLibCreateWebPEncodeOptions, QUORLibDestroyWebPEncodeOptions);
}

TEST(EncodeOptions, SettersAndEncoderCreationsRefuseWhatIsMissing) {
  // The list is evaluated in full before the loop starts, so a failed expectation does not keep
  // the other setters from being called.
  for (const QUORError code : {
           QUORWebPEncodeOptionsSetCompressionType(nullptr, 0),
           QUORWebPEncodeOptionsSetImageQuality(nullptr, 0),
           QUORAVIFEncodeOptionsSetCompressionType(nullptr, 0),
           QUORAVIFEncodeOptionsSetImageQuality(nullptr, 0),
           QUORJXREncodeOptionsSetCompressionType(nullptr, 0),
           QUORJXREncodeOptionsSetImageQuality(nullptr, 1),
           QUORJXREncodeOptionsSetOverlapLevel(nullptr, 0),
           QUORJXREncodeOptionsSetBitStreamOrdering(nullptr, 0),
           QUORJXREncodeOptionsSetAlphaChannelFormat(nullptr, 0),
           QUORJXREncodeOptionsSetChromaSubSampling(nullptr, 0),
           QUORJXREncodeOptionsSetAlphaChannelQuality(nullptr, 0),
           QUORJXREncodeOptionsSetTilingSlices(nullptr, 1, 1),
       }) {
    EXPECT_EQ(code, eQUORErrorInvalidArgument);
  }

  // Each creation is tried with one argument missing at a time, and must make no encoder.
  const auto expectRefusals = [](auto create, auto* stream, auto* options) {
    // Starts as null and is shared by the first three calls, so the one check at the end covers
    // them all. The fourth has no place to put an encoder and can only be judged by its code.
    Encoder* encoder = nullptr;
    EXPECT_EQ(create(nullptr, stream, options, &encoder), eQUORErrorInvalidArgument);
    EXPECT_EQ(create(Library(), nullptr, options, &encoder), eQUORErrorInvalidArgument);
    EXPECT_EQ(create(Library(), stream, nullptr, &encoder), eQUORErrorInvalidArgument);
    EXPECT_EQ(create(Library(), stream, options, nullptr), eQUORErrorInvalidArgument);
    EXPECT_EQ(encoder, nullptr);
  };
  // Declared before the streams, which are given its address and are destroyed before it.
  MemoryStream file;
  const auto output = Make(QUORLibCreateOutputStream, QUORLibDestroyOutputStream, &file,
                           MemoryStream::OutputCallbacks());
  const auto inputOutput = Make(QUORLibCreateInputOutputStream, QUORLibDestroyInputOutputStream,
                                &file, MemoryStream::InputOutputCallbacks());
  const auto webp = Make(QUORLibCreateWebPEncodeOptions, QUORLibDestroyWebPEncodeOptions);
  const auto avif = Make(QUORLibCreateAVIFEncodeOptions, QUORLibDestroyAVIFEncodeOptions);
  const auto jxr = Make(QUORLibCreateJXREncodeOptions, QUORLibDestroyJXREncodeOptions);
  const auto pdf = Make(QUORLibCreatePdfEncodeOptions, QUORLibDestroyPdfEncodeOptions);
  // The stream type follows the format: WebP and AVIF take an output stream, JXR and PDF one that
  // can also be read.
  expectRefusals(QUORLibCreateEncoderForWEBP, output.get(), webp.get());
  expectRefusals(QUORLibCreateEncoderForAVIF, output.get(), avif.get());
  expectRefusals(QUORLibCreateEncoderForJXR, inputOutput.get(), jxr.get());
  expectRefusals(QUORLibCreateEncoderForPDF, inputOutput.get(), pdf.get());
  // Both streams lead to this one file, so a refused creation of any of the four formats that
  // wrote a header first would show here.
  EXPECT_TRUE(file.written.empty());
}

}  // namespace
}  // namespace QUOR::Test
