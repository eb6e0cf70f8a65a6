#pragma once

// The fuzz targets. libFuzzer drives them in scripts/fuzz, and the tests replay what it has found.

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/memory_stream.h"

namespace QUOR::Fuzz {

using Test::ByteSpan;
using Test::ByteVector;

struct Target {
  std::string name;
  std::function<void(ByteSpan input)> run;
  std::function<std::vector<ByteVector>()> seeds;
};

const std::vector<Target>& AllTargets();

// A promise of the library does not hold.
[[noreturn]] void Fail(const char* what);

// An input is a payload, such as a file, and then a fixed number of bytes that choose options and
// calls. Zeros always make the plainest choice.
class Choices {
 public:
  static constexpr size_t kSize = 64;

  explicit Choices(ByteSpan input)
      : payload_(input.first(input.size() - std::min(input.size(), kSize))),
        rest_(input.subspan(payload_.size())) {}

  ByteSpan Payload() const { return payload_; }

  uint8_t Byte() {
    if (rest_.empty()) return 0;
    const uint8_t byte = rest_.front();
    rest_ = rest_.subspan(1);
    return byte;
  }
  uint32_t Below(uint32_t limit) { return Byte() % limit; }
  bool Flag() { return Below(2) != 0; }
  template <class T>
  T OneOf(std::initializer_list<T> values) {
    return values.begin()[Byte() % values.size()];
  }

 private:
  ByteSpan payload_;
  ByteSpan rest_;
};

// Each file as an input with plain choices, and a few times with random ones.
std::vector<ByteVector> WithChoices(const std::vector<ByteVector>& files);

void DecodeFormat(QUORFormatCode format, ByteSpan input);

}  // namespace QUOR::Fuzz
