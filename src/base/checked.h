#pragma once

// Arithmetic on sizes that come from a file or from the host.

#include <concepts>
#include <cstdint>
#include <utility>

#include "base/exception.h"

namespace QUOR::Impl {

// A size beyond 64 bits could never be allocated, hence the default code.
inline uint64_t CheckedMultiply(uint64_t a, uint64_t b,
                                QUORError onOverflow = eQUORErrorInsufficientMemory) {
  uint64_t product = 0;
  Require(!__builtin_mul_overflow(a, b, &product), onOverflow);
  return product;
}

template <std::integral To, std::integral From>
To CheckedCast(From value, QUORError onOverflow) {
  Require(std::in_range<To>(value), onOverflow);
  return static_cast<To>(value);
}

// Rounds the quotient of two non-negative numbers up, without a sum that could wrap.
template <std::integral T>
constexpr T CeilDivide(T value, std::type_identity_t<T> divisor) {
  return value / divisor + (value % divisor != 0);
}

template <std::integral T>
constexpr T RoundUp(T value, std::type_identity_t<T> multiple) {
  return CeilDivide(value, multiple) * multiple;
}

}  // namespace QUOR::Impl
