#pragma once

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string_view>

#include "base/byte_order.h"

namespace QUOR::Impl {

constexpr uint32_t kChunkNameSize = 4;
constexpr uint32_t kChunkCrcSize = 4;
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFF;

// It reads no further than the first character that is not a letter.
inline bool IsChunkName(const char* name) {
  return std::all_of(name, name + kChunkNameSize,
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

// The eight bytes before a chunk's data.
struct ChunkHeader {
  uint32_t Length() const { return LoadBE<uint32_t>(bytes.data()); }
  std::string_view Name() const {
    return {reinterpret_cast<const char*>(&bytes[sizeof(uint32_t)]), kChunkNameSize};
  }
  bool IsOneOf(std::initializer_list<std::string_view> names) const {
    return std::ranges::find(names, Name()) != names.end();
  }
  bool IsWellFormed() const { return Length() <= kMaxChunkLength && IsChunkName(Name().data()); }

  std::array<uint8_t, 8> bytes;
};

}  // namespace QUOR::Impl
