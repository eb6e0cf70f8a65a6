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
  // The runtime's calloc stays in the record, as a host would leave it; CountingFree would abort
  // on one of its blocks.
  SharedInstance(&allocator);
}

LibraryInstance* Library() { return SharedInstance(nullptr); }

}  // namespace QUOR::Test

// Leaks inside other people's libraries, which no caller can prevent. x265 loses blocks whenever
// the tests make a HEIF file; jxrlib's decoder, which judges our files, loses the state of an
// interleaved alpha plane.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libx265\n"
         "leak:ImageStrDecInit\n"
         "leak:initLookupTables\n";
}
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
