#pragma once

// The fuzz targets. libFuzzer drives them in scripts/fuzz, and the tests replay what it has found.

#include <functional>
#include <string>
#include <vector>

#include "choices.h"
#include "quor/codes.h"

namespace QUOR::Fuzz {

struct Target {
  std::string name;
  std::function<void(ByteSpan input)> run;
  // Payloads to start from.
  std::function<std::vector<ByteVector>()> seeds;
  // If set, puts right the checksums of a mutated payload.
  void (*repair)(std::span<uint8_t> payload) = nullptr;
};

const std::vector<Target>& AllTargets();

void DecodeFormat(QUORFormatCode format, ByteSpan input);
// The input picks one of the formats.
void EncodeFormats(std::span<const QUORFormatCode> formats, ByteSpan input);
void DecodeWithEngine(ByteSpan input);
void EncodeWithEngine(ByteSpan input);

}  // namespace QUOR::Fuzz
