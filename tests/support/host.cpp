#include "support/host.h"

#include "support/test_allocator.h"

namespace QUOR::Test {
namespace {

LibraryInstance* SharedInstance(const QUORLibInitCallBacks* allocator) {
  static LibraryInstance* const instance = [&] {
    LibraryInstance* created = nullptr;
    Check(QUORCreateLibInstance(allocator, nullptr, 0, &created, 0));
    return created;
  }();
  return instance;
}

}  // namespace

void UseCountingAllocator() {
  QUORLibInitCallBacks allocator;
  allocator.malloc = CountingMalloc;
  allocator.free = CountingFree;
  allocator.realloc = nullptr;
  allocator.calloc = nullptr;
  SharedInstance(&allocator);
}

LibraryInstance* Library() { return SharedInstance(nullptr); }

}  // namespace QUOR::Test
