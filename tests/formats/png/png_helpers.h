/*
 * Drives the PNG encoder for tests and takes finished files apart by chunk. Encode runs the whole
 * sequence of colours, rows and Close, which returns the file; a test that must stop in between
 * calls the steps itself. The chunk helpers work on what SplitPng returns, in file order.
 */
#pragma once

#include <gmock/gmock.h>

#include <algorithm>
#include <string_view>

#include "support/decoding.h"
#include "support/encoding.h"
#include "support/libpng_judge.h"

namespace QUOR::Test {

using ConfigurePng = std::function<void(PngEncodeOptions*)>;

class PngEncoding : public Encoding {
 public:
  // The options handle is a temporary, destroyed once the base constructor returns, so nothing may
  // use the options after that.
  explicit PngEncoding(const ConfigurePng& configure = {}, MemoryStream* file = nullptr)
      : Encoding(QUORLibCreateEncoderForPNG, MakeOptions(configure).get(), file) {}

  // As grey or RGB, by the number of components.
  void DescribeColors(const Image& image) const {
    Describe(image, image.componentCount < 3 ? eQUORColorSpaceGrey : eQUORColorSpaceRGB);
  }

  ByteVector Encode(const Image& image) {
    DescribeColors(image);
    Write(image);
    return Close();
  }

  // One pointer serves for all the rows, so they must follow each other in memory: first 10 and
  // count 5 reach rows 10 to 14.
  QUORError WriteRows(const Image& image, uint32_t first, uint32_t count) const {
    const void* rows = image.Row(first);
    return QUOREncoderEncodeNRows(*this, &rows, 1, count, first);
  }

 private:
  static Handle<PngEncodeOptions> MakeOptions(const ConfigurePng& configure) {
    auto options = Make(QUORLibCreatePngEncodeOptions, QUORLibDestroyPngEncodeOptions);
    if (configure) configure(options.get());
    return options;
  }
};

inline ByteVector BytesOf(std::string_view text) { return {text.begin(), text.end()}; }

inline std::vector<ByteVector> ChunksNamed(ByteSpan file, std::string_view name) {
  std::vector<ByteVector> found;
  for (const PngChunk& chunk : SplitPng(file)) {
    if (chunk.name == name) found.push_back(chunk.data);
  }
  return found;
}

// The file with more chunks before the first one of that name.
inline ByteVector WithChunks(ByteSpan file, std::string_view before,
                             const std::vector<PngChunk>& added) {
  std::vector<PngChunk> chunks = SplitPng(file);
  // Without a chunk of that name, find gives the end and the new ones go last.
  chunks.insert(std::ranges::find(chunks, before, &PngChunk::name), added.begin(), added.end());
  return JoinPng(chunks);
}

}  // namespace QUOR::Test
