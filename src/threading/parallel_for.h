#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <type_traits>

#include "base/exception.h"
#include "platform/processor.h"
#include "threading/worker.h"

namespace GXThreading {

// How many calls ParallelFor makes at the same time for `count` items, at most.
inline size_t ParallelSlots(size_t count) {
  return std::min<size_t>(count, QUOR::Impl::GetProcessorCount());
}

// Calls body(index) for every index below `count`, on the pool and the calling thread, starting
// them in rising order. After a call has thrown no further ones start, and its code is thrown here.
//
// A body that takes (index, slot) also gets a number below ParallelSlots(count) that no other
// running call has, by which to pick scratch memory.
template <class Body>
void ParallelFor(const char* name, size_t count, Body&& body) {
  std::atomic<size_t> nextIndex{0};
  std::atomic<size_t> nextSlot{0};
  auto drain = [&] {
    [[maybe_unused]] const size_t slot = nextSlot++;
    try {
      for (size_t index = nextIndex++; index < count; index = nextIndex++) {
        if constexpr (std::is_invocable_v<Body&, size_t, size_t>) {
          body(index, slot);
        } else {
          body(index);
        }
      }
    } catch (...) {
      nextIndex = count;
      throw;
    }
  };

  const size_t slots = ParallelSlots(count);
  if (slots <= 1) return drain();

  const auto runDrain = [](void* context) -> uint32_t {
    (*static_cast<decltype(drain)*>(context))();
    return 0;
  };
  GenericWorker worker;
  for (size_t i = 1; i < slots; ++i) worker.Schedule({&drain, runDrain, name});
  drain();
  worker.Wait();
  QUOR::Impl::ThrowIfError(static_cast<QUORError>(worker.GetError()));
}

}  // namespace GXThreading
