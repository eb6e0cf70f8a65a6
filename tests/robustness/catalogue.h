#pragma once

// Makes a test of each sample or recipe.

#include <gtest/gtest.h>

#include "support/samples.h"

namespace QUOR::Test {

// The library is then some ten times slower, and its exceptions more.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

inline void PrintTo(const Sample& sample, std::ostream* out) { *out << sample.name; }
inline void PrintTo(const Recipe& recipe, std::ostream* out) { *out << recipe.name; }

#define QUOR_TEST_EACH(Suite, entries) \
  INSTANTIATE_TEST_SUITE_P(, Suite, testing::ValuesIn(entries), testing::PrintToStringParamName())

}  // namespace QUOR::Test
