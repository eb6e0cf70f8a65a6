/*
 * Backs a malloc and free pair with a table of live blocks and their sizes, kept beside running
 * totals of bytes and calls. This state is global and one mutex guards it, so blocks may be made
 * and freed on different threads. FreshMemory and AllocationWatch work by changing that shared
 * state when built, and their destructors put the defaults back.
 */
#include "support/test_allocator.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace QUOR::Test {
namespace {

// No test needs more in one block; a hostile file that asks for it gets an honest refusal.
constexpr size_t kLargestBlock = size_t{1} << 31;
// Filling all of a huge block would make memory real that the library never touches.
constexpr size_t kLongestFill = size_t{1} << 24;

std::mutex mutex;
std::unordered_map<void*, size_t> liveBlocks;
size_t liveBytes = 0;
size_t peakBytes = 0;
size_t callCount = 0;
uint8_t freshByte = kUnwrittenMemory;
size_t callToFail = AllocationWatch::kNever;

}  // namespace

void* CountingMalloc(size_t size) {
  const std::lock_guard lock(mutex);
  // The call is counted before anything can refuse it, so failed calls count too. With callCount
  // at 7, a watch for call 2 sets callToFail to 9, and the third call from there gets null.
  if (callCount++ == callToFail) return nullptr;
  peakBytes = std::max(peakBytes, liveBytes + std::min(size, kLargestBlock));
  void* block = size > kLargestBlock ? nullptr : std::malloc(size);
  if (block == nullptr) return nullptr;
  liveBlocks[block] = size;
  liveBytes += size;
  return std::memset(block, freshByte, std::min(size, kLongestFill));
}

void CountingFree(void* block) {
  if (block == nullptr) return;
  const std::lock_guard lock(mutex);
  const auto entry = liveBlocks.find(block);
  if (entry == liveBlocks.end()) {
    std::fputs("the host's free was given a block that is not its own\n", stderr);
    std::abort();
  }
  liveBytes -= entry->second;
  liveBlocks.erase(entry);
  std::free(block);
}

size_t LiveBlocks() {
  const std::lock_guard lock(mutex);
  return liveBlocks.size();
}

FreshMemory::FreshMemory(uint8_t byte) {
  const std::lock_guard lock(mutex);
  freshByte = byte;
}

FreshMemory::~FreshMemory() {
  const std::lock_guard lock(mutex);
  freshByte = kUnwrittenMemory;
}

AllocationWatch::AllocationWatch(size_t failingCall) {
  const std::lock_guard lock(mutex);
  firstCall_ = callCount;
  // The peak restarts at the present level, so the subtraction in PeakBytes starts from 0 and
  // cannot wrap.
  bytesAtStart_ = peakBytes = liveBytes;
  callToFail = failingCall == kNever ? kNever : callCount + failingCall;
}

AllocationWatch::~AllocationWatch() {
  const std::lock_guard lock(mutex);
  callToFail = kNever;
}

size_t AllocationWatch::Calls() const {
  const std::lock_guard lock(mutex);
  return callCount - firstCall_;
}

bool AllocationWatch::HasFailed() const {
  const std::lock_guard lock(mutex);
  // The failing call itself moves callCount past callToFail, hence the strict comparison; with
  // kNever it cannot hold.
  return callCount > callToFail;
}

size_t AllocationWatch::PeakBytes() const {
  const std::lock_guard lock(mutex);
  return peakBytes - bytesAtStart_;
}

}  // namespace QUOR::Test
