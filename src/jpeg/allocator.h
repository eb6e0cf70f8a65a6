#pragma once

// The engine's memory, from the hooks given to GXJPEGInitialize. A failure throws
// eGXJPEGErrorInsufficientMemory.

#include "base/buffer.h"
#include "jpeg/records.h"

namespace GXJPEG::Impl {

// The base of the engine's heap objects.
class JPEGAllocator {
 public:
  static void* Allocate(size_t size, GXJPEGAllocationKind kind);
  static void Free(void* block, GXJPEGAllocationKind kind) noexcept;

  static void* operator new(size_t size) { return Allocate(size, eGXJPEGAllocateObject); }
  static void operator delete(void* block) noexcept { Free(block, eGXJPEGAllocateObject); }
};

struct ArrayMemory {
  static void* Allocate(size_t count, size_t size);
  static void* AllocateZeroed(size_t count, size_t size);
  static void Free(void* block) noexcept { JPEGAllocator::Free(block, eGXJPEGAllocateArray); }
};

template <class T>
using Array = QUOR::Impl::Buffer<T, ArrayMemory>;

template <class T>
using AlignedArray = QUOR::Impl::AlignedBuffer<T, ArrayMemory>;

template <class T>
using List = std::vector<T, QUOR::Impl::MemoryAllocator<T, ArrayMemory>>;

}  // namespace GXJPEG::Impl
