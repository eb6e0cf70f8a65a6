#pragma once

#include "jpeg/allocator.h"

namespace GXJPEG::Impl {

// An array that begins on a cache line, so that no vector and no block straddles two needlessly.
template <class T>
class AlignedArray {
 public:
  AlignedArray() = default;
  explicit AlignedArray(size_t count) : bytes_(count * sizeof(T) + kLineBytes) {}

  T* data() {
    const size_t padding = -reinterpret_cast<uintptr_t>(bytes_.data()) % kLineBytes;
    return reinterpret_cast<T*>(bytes_.data() + padding);
  }

 private:
  static constexpr size_t kLineBytes = 64;

  Array<uint8_t> bytes_;
};

}  // namespace GXJPEG::Impl
