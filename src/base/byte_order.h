/*
 * Moves unsigned integers in and out of memory through memcpy, so an address may have any
 * alignment; the big-endian forms add a byte swap to the little-endian ones.
 */
#pragma once

// Unaligned loads and stores in either byte order: LoadBE<uint16_t>(bytes).

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace QUOR::Impl {

// LoadLE and StoreLE copy bytes as they lie, which is little-endian order only on such a
// processor.
static_assert(std::endian::native == std::endian::little);

template <std::unsigned_integral T>
[[gnu::always_inline]] constexpr T ByteSwap(T value) {
  if constexpr (sizeof(T) == 2) return __builtin_bswap16(value);
  if constexpr (sizeof(T) == 4) return __builtin_bswap32(value);
  if constexpr (sizeof(T) == 8) return __builtin_bswap64(value);
  return value;
}

template <std::unsigned_integral T>
[[gnu::always_inline]] inline T LoadLE(const void* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

template <std::unsigned_integral T>
[[gnu::always_inline]] inline T LoadBE(const void* bytes) {
  return ByteSwap(LoadLE<T>(bytes));
}

// The value takes no part in deduction, so the caller must name the width, and an int expression
// converts to it.
template <std::unsigned_integral T>
[[gnu::always_inline]] inline void StoreLE(void* bytes, std::type_identity_t<T> value) {
  std::memcpy(bytes, &value, sizeof value);
}

template <std::unsigned_integral T>
[[gnu::always_inline]] inline void StoreBE(void* bytes, std::type_identity_t<T> value) {
  StoreLE<T>(bytes, ByteSwap(value));
}

// Copies 16-bit samples into the other byte order. The two ranges may be the same.
inline void SwapSampleBytes(const uint8_t* from, uint8_t* to, size_t sampleCount) {
  for (size_t i = 0; i < sampleCount; ++i) {
    // Each sample is read whole before it is written, hence `from` may equal `to`.
    StoreBE<uint16_t>(to + 2 * i, LoadLE<uint16_t>(from + 2 * i));
  }
}

}  // namespace QUOR::Impl
