#pragma once

// The process-wide allocator that the host chooses with its first library instance.

#include <cstddef>
#include <vector>

#include "base/checked.h"

namespace QUOR::Impl {

struct AllocatorFunctions {
  void* (*malloc)(size_t size);
  void (*free)(void* block);
  void* (*calloc)(size_t count, size_t size);  // May be null.
};

// The first set stays for the life of the process. The functions are taken or left together, since
// a block must go back to the allocator that made it.
void SetAllocatorOnce(const AllocatorFunctions& functions);

// For C libraries that want null in place of an exception.
void* AllocateOrNull(size_t size) noexcept;

// These throw eQUORErrorInsufficientMemory. Blocks are aligned as malloc's are, to 16 bytes.
void* AllocateOrThrow(size_t size);
void* CallocateOrThrow(size_t count, size_t size);
void ClientFree(void* block) noexcept;

// Objects of classes derived from this live in the host's memory.
class QUORBase {
 public:
  static void* operator new(size_t size) { return AllocateOrThrow(size); }
  static void operator delete(void* block) noexcept { ClientFree(block); }
};

struct ClientMemory {
  static void* Allocate(size_t count, size_t size) {
    return AllocateOrThrow(CheckedMultiply(count, size));
  }
  static void* AllocateZeroed(size_t count, size_t size) { return CallocateOrThrow(count, size); }
  static void Free(void* block) noexcept { ClientFree(block); }
};

// Lets the standard containers use a source of memory such as ClientMemory.
template <class T, class Memory>
struct MemoryAllocator {
  using value_type = T;

  MemoryAllocator() = default;
  template <class U>
  MemoryAllocator(const MemoryAllocator<U, Memory>&) {}

  T* allocate(size_t count) {
    static_assert(alignof(T) <= alignof(std::max_align_t));
    // T may itself be a pointer.
    // NOLINTNEXTLINE(bugprone-sizeof-expression)
    return static_cast<T*>(Memory::Allocate(count, sizeof(T)));
  }
  void deallocate(T* block, size_t) noexcept { Memory::Free(block); }
  bool operator==(const MemoryAllocator&) const = default;
};

template <class T>
using ClientAllocator = MemoryAllocator<T, ClientMemory>;

// A growing array in the host's memory. For large arrays of fixed size see Buffer.
template <class T>
using Vector = std::vector<T, ClientAllocator<T>>;

}  // namespace QUOR::Impl
