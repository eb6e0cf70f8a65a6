#pragma once

// Where the build of jxrlib that forgets a block keeps it. The encoder frees it by this, and the
// project's configuration runs a probe that decides by the same rule whether this build is that
// one.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace QUOR::Impl::JXRAlphaContext {

// The size of a coding context, with which each begins: it tells this build from others.
inline constexpr size_t kContextSize = 0x8C68;
inline constexpr size_t kNextContextOffset = 0x8B58;

inline bool IsContext(const uint8_t* context) {
  size_t size = 0;
  std::memcpy(&size, context, sizeof size);
  return size == kContextSize;
}

inline uint8_t* LoadNext(const uint8_t* context) {
  void* next = nullptr;
  std::memcpy(&next, context + kNextContextOffset, sizeof next);
  return static_cast<uint8_t*>(next);
}

// Interleaved alpha is coded in a second context that hangs off the first, which points back.
// Answers it while the first lives, or nullptr where the contexts do not look like this build's.
inline uint8_t* FindSecond(const void* colors) {
  const auto* first = static_cast<const uint8_t*>(colors);
  if (first == nullptr || !IsContext(first)) return nullptr;
  uint8_t* second = LoadNext(first);
  if (second == nullptr || !IsContext(second) || LoadNext(second) != first) return nullptr;
  return second;
}

}  // namespace QUOR::Impl::JXRAlphaContext
