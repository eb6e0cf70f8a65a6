#pragma once

#include <algorithm>
#include <initializer_list>

#include "support/memory_stream.h"

namespace QUOR::Fuzz {

using Test::ByteSpan;
using Test::ByteVector;

// An input is a payload, such as a file, and then a fixed number of bytes that choose options and
// calls. Zeros always make the plainest choice.
//
// The inputs in findings/ mean what they do only while each target draws its choices in the same
// order and from the same lists.
class Choices {
 public:
  static constexpr size_t kSize = 96;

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
  // True one time in `times`.
  bool Rarely(uint32_t times) { return Below(times) == times - 1; }

  template <class T>
  T OneOf(std::initializer_list<T> values) {
    return values.begin()[Byte() % values.size()];
  }

  // Mostly below `limit`, but now and then at the edge of an integer type.
  uint32_t Number(uint32_t limit) {
    static constexpr uint32_t kEdges[] = {255, 256, 65535, 65536, INT32_MAX, 1u << 31, UINT32_MAX};
    const uint32_t byte = Byte();
    const uint32_t fromTop = UINT8_MAX - byte;
    return fromTop < std::size(kEdges) ? kEdges[fromTop] : byte % limit;
  }

  // A side of an image: mostly a few blocks long, but also where formats change their ways.
  uint32_t Side() {
    static constexpr uint32_t kSpecial[] = {0,   64,  127,  128,   129,  255,
                                            256, 300, 1100, 16384, 65536};
    constexpr uint32_t kOrdinary = 48;
    const uint32_t byte = Byte();
    const uint32_t fromTop = UINT8_MAX - byte;
    return fromTop < std::size(kSpecial) ? kSpecial[fromTop] : 1 + (byte + 18) % kOrdinary;
  }

 private:
  ByteSpan payload_;
  ByteSpan rest_;
};

}  // namespace QUOR::Fuzz
