#include "targets.h"

#include <cstdio>
#include <cstdlib>
#include <random>

#include "support/files.h"

namespace QUOR::Fuzz {
namespace {

// The small files in a folder of the corpus and below it, but not its expected pictures.
std::vector<ByteVector> CorpusSeeds(const std::string& folder) {
  constexpr uintmax_t kLargestSeed = 40000;
  std::vector<ByteVector> files;
  if (!Test::HasCorpus() || !exists(Test::CorpusPath(folder))) return files;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(Test::CorpusPath(folder))) {
    const Test::Path& path = entry.path();
    const bool expectation = path.parent_path().filename() == "expected" ||
                             path.extension() == ".rgba" || path.extension() == ".conf";
    if (entry.is_regular_file() && !expectation && entry.file_size() <= kLargestSeed) {
      files.push_back(Test::ReadFile(path));
    }
  }
  return files;
}

Target Decoding(const std::string& name, QUORFormatCode format) {
  return {"decode_" + name, [=](ByteSpan input) { DecodeFormat(format, input); },
          [=] { return WithChoices(CorpusSeeds(name)); }};
}

}  // namespace

const std::vector<Target>& AllTargets() {
  static const std::vector<Target> targets = {
      Decoding("jpeg", eQUORFormatJPEG), Decoding("png", eQUORFormatPNG),
      Decoding("gif", eQUORFormatGIF),   Decoding("bmp", eQUORFormatBMP),
      Decoding("ico", eQUORFormatICON),  Decoding("icns", eQUORFormatICNS),
      Decoding("lmc", eQUORFormatLMC),   Decoding("tiff", eQUORFormatTIFF),
      Decoding("webp", eQUORFormatWEBP), Decoding("avif", eQUORFormatAVIF),
      Decoding("heif", eQUORFormatHEIF)};
  return targets;
}

void Fail(const char* what) {
  std::fprintf(stderr, "FAULT: %s\n", what);
  std::abort();
}

std::vector<ByteVector> WithChoices(const std::vector<ByteVector>& files) {
  constexpr int kVariants = 4;
  std::mt19937 random(1);
  std::vector<ByteVector> inputs;
  for (const ByteVector& file : files) {
    for (int variant = 0; variant < kVariants; ++variant) {
      ByteVector& input = inputs.emplace_back(file);
      for (size_t i = 0; i < Choices::kSize; ++i) {
        input.push_back(variant == 0 ? 0 : static_cast<uint8_t>(random()));
      }
    }
  }
  return inputs;
}

}  // namespace QUOR::Fuzz
