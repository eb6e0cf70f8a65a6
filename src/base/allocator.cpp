/*
 * Sends the library's allocations to one set of functions, fixed by the first installation for the
 * whole process.
 */
#include "base/allocator.h"

#include <cstring>
#include <mutex>

namespace QUOR::Impl {
namespace {

// Whoever allocates holds an instance, whose creation went through the once flag.
AllocatorFunctions installed;
std::once_flag installation;

}  // namespace

// Later calls change nothing and report nothing, so blocks are freed by the set that allocated
// them.
void SetAllocatorOnce(const AllocatorFunctions& functions) {
  std::call_once(installation, [&] { installed = functions; });
}

void* AllocateOrNull(size_t size) noexcept { return installed.malloc(size); }

void* AllocateOrThrow(size_t size) {
  void* block = AllocateOrNull(size);
  Require(block != nullptr, eQUORErrorInsufficientMemory);
  return block;
}

void* CallocateOrThrow(size_t count, size_t size) {
  // The product is checked first because the fallback below allocates and clears that many bytes
  // itself.
  const size_t bytes = CheckedMultiply(count, size);
  if (installed.calloc == nullptr) return std::memset(AllocateOrThrow(bytes), 0, bytes);
  void* block = installed.calloc(count, size);
  Require(block != nullptr, eQUORErrorInsufficientMemory);
  return block;
}

void ClientFree(void* block) noexcept { installed.free(block); }

}  // namespace QUOR::Impl
