#pragma once

#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>

#include "base/allocator.h"

namespace QUOR::Impl {

using ByteView = std::span<const uint8_t>;
using Bytes = Vector<uint8_t>;

inline Bytes CopyBytes(ByteView bytes) { return Bytes(bytes.begin(), bytes.end()); }

// An owned array of fixed size. Unlike a vector it does not touch its memory, so a large one costs
// nothing until it is used.
template <class T, class Memory = ClientMemory>
class Buffer {
  static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= alignof(std::max_align_t));

 public:
  Buffer() = default;
  explicit Buffer(size_t count)
      // T may itself be a pointer.
      // NOLINTNEXTLINE(bugprone-sizeof-expression)
      : Buffer(count == 0 ? nullptr : Memory::Allocate(count, sizeof(T)), count) {}
  static Buffer Zeroed(size_t count) {
    return Buffer(count == 0 ? nullptr : Memory::AllocateZeroed(count, sizeof(T)), count);
  }

  Buffer(Buffer&& other) noexcept
      : Buffer(std::exchange(other.data_, nullptr), std::exchange(other.size_, 0)) {}
  Buffer& operator=(Buffer other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    return *this;
  }
  ~Buffer() {
    if (data_ != nullptr) Memory::Free(data_);
  }

  T* data() { return data_; }
  const T* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](size_t index) { return data_[index]; }
  const T& operator[](size_t index) const { return data_[index]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

  // Hands the block to the caller, who frees it.
  T* Release() {
    size_ = 0;
    return std::exchange(data_, nullptr);
  }

 private:
  Buffer(void* block, size_t count) : data_(static_cast<T*>(block)), size_(count) {}

  T* data_ = nullptr;
  size_t size_ = 0;
};

constexpr size_t kCacheLineBytes = 64;

// A buffer that begins on a cache line, so that no vector straddles two needlessly.
template <class T, class Memory = ClientMemory>
class AlignedBuffer {
  static constexpr size_t kSpare = (kCacheLineBytes + sizeof(T) - 1) / sizeof(T);

 public:
  AlignedBuffer() = default;
  explicit AlignedBuffer(size_t count) : storage_(count + kSpare) {}

  T* data() {
    auto* const start = reinterpret_cast<uint8_t*>(storage_.data());
    return reinterpret_cast<T*>(start + -reinterpret_cast<uintptr_t>(start) % kCacheLineBytes);
  }
  size_t size() const { return storage_.empty() ? 0 : storage_.size() - kSpare; }

 private:
  Buffer<T, Memory> storage_;
};

}  // namespace QUOR::Impl
