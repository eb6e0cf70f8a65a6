/*
 * Turns broken promises into a message and an abort, and compares two runs by a running hash of
 * all that each was given.
 */
#include "checks.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/processor.h"
#include "support/test_allocator.h"

namespace QUOR::Fuzz {

void Fail(const char* what) {
  std::fprintf(stderr, "FAULT: %s\n", what);
  std::abort();
}

void Digest::Add(const void* data, size_t size) {
  // The sanitizer sees the copy, but not the hash function's own reads.
  const std::string copy = size == 0 ? "" : std::string(static_cast<const char*>(data), size);
  value_ = value_ * 31 + std::hash<std::string>()(copy);
}

void RunTwice(const std::function<Digest(uint8_t background)>& run) {
  const auto runOver = [&](uint8_t background) {
    const Test::FreshMemory fresh(background);
    return run(background);
  };
  // This run ends before the baseline object exists, so only the second is held to the baseline
  // instructions.
  const Digest first = runOver(0x11);
  const Impl::BaselineInstructionsOnly baseline;
  if (runOver(0xEE) != first) Fail("the result depends on unwritten bytes or the instruction set");
}

}  // namespace QUOR::Fuzz
