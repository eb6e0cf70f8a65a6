/*
 * Routes the engine's object and array memory through one process-wide set of hooks, which
 * GXJPEGInitialize must have installed before the first allocation.
 */
#include "jpeg/allocator.h"

#include <cstring>
#include <mutex>

#include "jpeg/exception.h"
#include "jpeg/gxjpeg.h"

namespace {

GXJPEGAllocatorHooks installedHooks;
std::once_flag installation;

}  // namespace

GXJPEGError GXJPEGInitialize(const GXJPEGAllocatorHooks* hooks) {
  if (hooks == nullptr) return eGXJPEGErrorInvalidArgument;
  // Only the first hooks are copied in. Later calls still return eGXJPEGErrorNone but change
  // nothing, so blocks are freed through the hooks that allocated them.
  std::call_once(installation, [&] { installedHooks = *hooks; });
  return eGXJPEGErrorNone;
}

namespace GXJPEG::Impl {

void* JPEGAllocator::Allocate(size_t size, GXJPEGAllocationKind kind) {
  void* block = installedHooks.alloc(installedHooks.context, size, kind);
  Require(block != nullptr, eGXJPEGErrorInsufficientMemory);
  return block;
}

void JPEGAllocator::Free(void* block, GXJPEGAllocationKind kind) noexcept {
  if (block != nullptr) installedHooks.free(installedHooks.context, block, kind);
}

void* ArrayMemory::Allocate(size_t count, size_t size) {
  size_t bytes = 0;
  Require(!__builtin_mul_overflow(count, size, &bytes), eGXJPEGErrorInsufficientMemory);
  return JPEGAllocator::Allocate(bytes, eGXJPEGAllocateArray);
}

void* ArrayMemory::AllocateZeroed(size_t count, size_t size) {
  // The product cannot wrap here, because Allocate has already thrown if it would.
  return std::memset(Allocate(count, size), 0, count * size);
}

}  // namespace GXJPEG::Impl
