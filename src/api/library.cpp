#include "quor/library.h"

#include "api/guard.h"
#include "api/library_instance.h"

using namespace QUOR;
using namespace QUOR::Impl;

QUORError QUORCreateLibInstance(const QUORLibInitCallBacks* callbacks,
                                const QUORFormatType* formats, uint32_t count,
                                LibraryInstance** instance, uint64_t /*userValue*/) {
  if (!Required(instance)) return eQUORErrorInvalidArgument;
  *instance = nullptr;
  const QUORLibInitCallBacks allocator = callbacks ? *callbacks : QUORLibInitCallBacks();
  if (!Required(allocator.malloc, allocator.free)) return eQUORErrorInvalidArgument;
  // A record starts out with the runtime's calloc, whose blocks are not for another free.
  const bool strayCalloc = allocator.calloc == std::calloc && allocator.free != std::free;
  SetAllocatorOnce({allocator.malloc, allocator.free, strayCalloc ? nullptr : allocator.calloc});

  if (formats == nullptr || count == 0) return CreatePlain(true, instance);
  // A count that is negative as a signed number names no format.
  return CreatePlain(true, instance, std::span(formats, count > INT32_MAX ? 0 : count));
}

void QUORDestroyLibInstance(LibraryInstance* instance) { delete instance; }

const char* QUORLibVersion() { return QUOR_VERSION; }

const char* QUORLibBuildDate() { return QUOR_BUILD_DATE; }
