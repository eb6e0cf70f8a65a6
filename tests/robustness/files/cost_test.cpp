// A file of less than a kilobyte claims to be huge, or to hold something huge. Memory is measured;
// a second's work for each of these thousands of files would end in the test's timeout.

#include <algorithm>

#include "robustness/catalogue.h"
#include "support/decode_wishes.h"
#include "support/libpng_judge.h"
#include "support/reading.h"
#include "support/test_allocator.h"

namespace QUOR::Test {
namespace {

constexpr size_t kLargestFile = 1023;
constexpr size_t kMostBytes = 64 << 20;
constexpr int kMostImages = 4;
constexpr QUORDimension kMaxDimensions = {200, 200};

struct Field {
  ByteVector Holding(uint32_t value) const {
    ByteVector bytes;
    for (size_t i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> 8 * i));
    if (bigEndian) std::ranges::reverse(bytes);
    return bytes;
  }

  size_t size;
  bool bigEndian;
};

void ReplaceAll(ByteVector& bytes, const ByteVector& old, const ByteVector& replacement) {
  for (auto at = bytes.begin();
       (at = std::search(at, bytes.end(), old.begin(), old.end())) != bytes.end();) {
    at = std::ranges::copy(replacement, at).out;
  }
}

// The sample after edit(bytes), with sound checksums, and cut down if it is too large.
template <class Edit>
ByteVector Edited(const Sample& sample, Edit edit) {
  ByteVector file = sample.file;
  if (sample.format == eQUORFormatPNG) {
    std::vector<PngChunk> chunks = SplitPng(file);
    edit(chunks.front().data);
    file = JoinPng(chunks);
  } else {
    edit(file);
  }
  file.resize(std::min(file.size(), kLargestFile));
  return file;
}

// Whatever looks like the width or the height, in fields of any kind, is raised.
std::vector<ByteVector> WithHugeSizes(const Sample& sample) {
  const QUORDimension size =
      Decoding(sample.file, DecodeWishes{eQUORBitDepthOptionEightBits}).Size();
  constexpr QUORDimension kClaims[] = {{16000, 16000},   {30000, 30000}, {65535, 65535},
                                       {299999, 299999}, {1, INT32_MAX}, {INT32_MAX, 1}};
  std::vector<ByteVector> files;
  for (const Field field : {Field{2, false}, {2, true}, {4, false}, {4, true}}) {
    for (const QUORDimension claim : kClaims) {
      // Icons count the rows of their masks too, and WebP stores its sides less one.
      const uint32_t less = sample.format == eQUORFormatWEBP && field.size == 4;
      const uint32_t rows = sample.format == eQUORFormatICON ? 2 : 1;
      files.push_back(Edited(sample, [&](ByteVector& bytes) {
        ReplaceAll(bytes, field.Holding(size.width - less), field.Holding(claim.width));
        ReplaceAll(bytes, field.Holding(size.height * rows - less), field.Holding(claim.height));
      }));
    }
  }
  return files;
}

// Any length, count or offset: 252 million, in both byte orders.
std::vector<ByteVector> WithHugeFields(const Sample& sample) {
  const ByteVector head(sample.file.begin(), sample.file.begin() + std::min(std::ssize(sample.file),
                                                                            long{kLargestFile}));
  std::vector<ByteVector> files;
  for (size_t at = 0; at + 4 <= head.size(); at += kSanitized ? 7 : 1) {
    std::fill_n(&files.emplace_back(head)[at], 4, 0x0F);
  }
  return files;
}

size_t CostOfCreation(ByteSpan file, const Way& way) {
  const AllocationWatch watch;
  CodeOf([&] { Decoding(file, way.configure); });
  return watch.PeakBytes();
}

// Goes through the images, and tries to fill them whether they are too large or not.
size_t CostOfFills(ByteSpan file, const Way& way) {
  const AllocationWatch watch;
  CodeOf([&] {
    const Decoding decoding(file, [&](DecodeOptions* options) {
      if (way.configure) way.configure(options);
      Check(QUORDecodeOptionsSetMaxDimensions(options, kMaxDimensions));
    });
    // A GIF decoder stays on a frame until it has been read.
    for (int image = 0; image < kMostImages && (image == 0 || decoding.NextImage()); ++image) {
      const QUORDimension size = decoding.Size();
      if (size.width <= kMaxDimensions.width && size.height <= kMaxDimensions.height) {
        decoding.FillParts();
        continue;
      }
      uint8_t byte = 0;
      void* buffer = &byte;
      EXPECT_EQ(QUORDecoderFillPixelPartBuffers(decoding, &buffer, 1, eQUORWholeImage),
                eQUORErrorInvalidDimensions);
    }
  });
  return watch.PeakBytes();
}

std::vector<Sample> SmallSamples() {
  std::vector<Sample> samples;
  std::ranges::copy_if(Samples(), std::back_inserter(samples), &Sample::IsSmall);
  return samples;
}

using TinyFile = testing::TestWithParam<Sample>;
QUOR_TEST_EACH(TinyFile, SmallSamples());

TEST_P(TinyFile, CostsLittleWhateverSizeItClaims) {
  const std::vector<ByteVector> files = WithHugeSizes(GetParam());
  for (const Way& way : WaysToRead(GetParam().format)) {
    for (size_t i = 0; i < files.size(); ++i) {
      ASSERT_LE(CostOfCreation(files[i], way), kMostBytes) << way.name << ", claim " << i;
      ASSERT_LE(CostOfFills(files[i], way), kMostBytes) << way.name << ", claim " << i;
    }
  }
}

TEST_P(TinyFile, CostsLittleWhateverItClaimsToHold) {
  const std::vector<ByteVector> files = WithHugeFields(GetParam());
  const Way way = WaysToRead(GetParam().format).front();
  for (size_t i = 0; i < files.size(); ++i) {
    ASSERT_LE(CostOfCreation(files[i], way), kMostBytes) << "claim " << i;
    ASSERT_LE(CostOfFills(files[i], way), kMostBytes) << "claim " << i;
  }
}

}  // namespace
}  // namespace QUOR::Test
