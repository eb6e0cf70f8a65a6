#pragma once

#include <concepts>

namespace QUOR::Impl {

// Rounds by adding a half and truncating towards zero. For a value that is not negative this is
// the nearest integer; a negative one moves up (-1.7 gives -1, where lround gives -2). Weights,
// kernels and scale tables are defined by this rule, and pixels depend on it to the bit.
template <std::integral Integer, std::floating_point Real>
constexpr Integer AddHalfAndTruncate(Real value) {
  return static_cast<Integer>(value + Real{0.5});  // NOLINT(bugprone-incorrect-roundings)
}

}  // namespace QUOR::Impl
