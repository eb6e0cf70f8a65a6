/*
 * Builds the lookup table that gives each value's size and trailing bits; zero keeps an empty
 * token.
 */
#include "jpeg/encode/token.h"

#include <bit>

namespace GXJPEG::Impl::inline Encoding {

constinit const ValueTokens kValueTokens = [] {
  ValueTokens table{};
  for (uint32_t magnitude = 1; magnitude <= ValueTokens::kLimit; ++magnitude) {
    const auto size = static_cast<uint32_t>(std::bit_width(magnitude));
    // Negative values store their magnitude's bits inverted: -5 has size 3 and bits 5 ^ 7 = 2.
    const uint32_t complement = magnitude ^ ((1u << size) - 1);
    table.tokens[ValueTokens::kLimit + magnitude] = MakeToken(0, size, magnitude);
    table.tokens[ValueTokens::kLimit - magnitude] = MakeToken(0, size, complement);
  }
  return table;
}();

}  // namespace GXJPEG::Impl::inline Encoding
