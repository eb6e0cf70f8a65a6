#pragma once

// The least that a host does: an instance, owned handles, and codes turned into exceptions.

#include <memory>
#include <stdexcept>
#include <string>

#include "quor/quor.h"

namespace QUOR::Test {

// An export answered with a code where success was expected.
struct CallFailed : std::runtime_error {
  explicit CallFailed(QUORError failure)
      : std::runtime_error("QUORError " + std::to_string(failure)), code(failure) {}
  QUORError code;
};

inline void Check(QUORError code) {
  if (code != eQUORErrorNone) throw CallFailed(code);
}

// The code of the first call that failed in `body`: EXPECT_EQ(CodeOf([&] { Decode(file); }), ...).
template <class Body>
QUORError CodeOf(Body&& body) {
  try {
    body();
    return eQUORErrorNone;
  } catch (const CallFailed& failure) {
    return failure.code;
  }
}

template <class T>
using Handle = std::unique_ptr<T, void (*)(T*)>;

// Creates the shared instance with the allocator of test_allocator.h. Call it first, if at all.
void UseCountingAllocator();

// An instance with all formats, for the life of the process.
LibraryInstance* Library();

// Calls create(Library(), arguments..., &handle):
//   auto options = Make(QUORLibCreatePngEncodeOptions, QUORLibDestroyPngEncodeOptions);
template <class Create, class T, class... Arguments>
Handle<T> Make(Create create, void (*destroy)(T*), Arguments... arguments) {
  T* handle = nullptr;
  Check(create(Library(), arguments..., &handle));
  return {handle, destroy};
}

}  // namespace QUOR::Test
