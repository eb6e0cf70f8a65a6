#pragma once

// The host's allocator in every test program. It counts, can fail, and fills new blocks with a
// pattern so that bytes which nobody wrote stand out.

#include <cstddef>
#include <cstdint>

namespace QUOR::Test {

constexpr uint8_t kUnwrittenMemory = 0xCD;

void* CountingMalloc(size_t size);
void CountingFree(void* block);

size_t LiveBlocks();

// While it lives, new blocks hold `byte` in place of kUnwrittenMemory.
class FreshMemory {
 public:
  explicit FreshMemory(uint8_t byte);
  FreshMemory(const FreshMemory&) = delete;
  ~FreshMemory();
};

// Watches the allocations made during its life; one watch at a time.
class AllocationWatch {
 public:
  static constexpr size_t kNever = SIZE_MAX;

  // Call number `failingCall`, counted from 0, answers null.
  explicit AllocationWatch(size_t failingCall = kNever);
  AllocationWatch(const AllocationWatch&) = delete;
  AllocationWatch& operator=(const AllocationWatch&) = delete;
  ~AllocationWatch();

  size_t Calls() const;
  bool HasFailed() const;
  // The most bytes held at once, beyond those held at the start.
  size_t PeakBytes() const;

 private:
  size_t firstCall_;
  size_t bytesAtStart_;
};

}  // namespace QUOR::Test
