/*
 * Tells how many processors and which instruction set the process may use, and provides the pause
 * for busy waits.
 */
#include "platform/processor.h"

#include <emmintrin.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace QUOR::Impl {
namespace {

std::atomic<int> baselineRequests{0};

uint32_t CountProcessors() {
  cpu_set_t allowed;
  // The call fails on machines with more processors than a cpu_set_t can name.
  if (sched_getaffinity(getpid(), sizeof allowed, &allowed) != 0) {
    // hardware_concurrency may answer 0 when it does not know.
    return std::max(std::thread::hardware_concurrency(), 1u);
  }
  return static_cast<uint32_t>(CPU_COUNT(&allowed));
}

}  // namespace

uint32_t GetProcessorCount() {
  // Counted once, so a later change of affinity goes unnoticed.
  static const uint32_t count = CountProcessors();
  return count;
}

bool UseAvx2() {
  return baselineRequests.load(std::memory_order_relaxed) == 0 && __builtin_cpu_supports("avx2") &&
         __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
}

// A count instead of a flag lets lifetimes overlap: AVX2 returns only after the last object is
// gone.
BaselineInstructionsOnly::BaselineInstructionsOnly() { ++baselineRequests; }
BaselineInstructionsOnly::~BaselineInstructionsOnly() { --baselineRequests; }

void RelaxProcessor() { _mm_pause(); }

}  // namespace QUOR::Impl
