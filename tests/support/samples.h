#pragma once

// One catalogue of files to decode and of ways to encode, for whatever must hold in every format.

#include <functional>
#include <string>

#include "support/encoding.h"

namespace QUOR::Test {

struct Sample {
  // Most are. Those named "large" are just large enough to be shared among threads.
  bool IsSmall() const { return file.size() <= 2048; }

  QUORFormatCode format;
  std::string name;  // Unique, and fit to be a test's or a file's.
  ByteVector file;
};

// Sound files of each format's main variants. They are made without the library.
const std::vector<Sample>& Samples();

// The name of the private chunk in the PNG samples and recipes.
constexpr char kSampleChunkName[] = "prIv";

// A host's calls from the creation of an encoder to the complete file. They throw CallFailed.
struct Recipe {
  using Step = std::function<void(const Encoding&)>;

  // Takes all steps and destroys the encoder.
  void Encode(MemoryStream& file) const;
  ByteVector Encode() const;

  QUORFormatCode format;
  std::string name;
  std::function<Encoding(MemoryStream&)> create;
  std::vector<Step> steps;
};

// Each encoder's main roads. Nothing calls the library until a recipe is followed.
const std::vector<Recipe>& Recipes();

// Metadata that every codec accepts.
ByteVector SampleIccProfile();
ByteVector SampleExif();
ByteVector SampleXmp();

}  // namespace QUOR::Test
