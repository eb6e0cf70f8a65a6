// quor_fuzz --target=NAME [--seed-into=FOLDER] [libFuzzer's arguments]; without a target it lists
// them. libFuzzer passes over arguments that begin with two dashes.

#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string_view>

#include "checks.h"
#include "platform/processor.h"
#include "support/files.h"
#include "support/host.h"
#include "support/test_allocator.h"
#include "targets.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

using namespace QUOR;
using Fuzz::ByteVector;
using Fuzz::Choices;

const Fuzz::Target* chosen = nullptr;

std::string Argument(std::span<char*> arguments, std::string_view prefix) {
  for (const std::string_view argument : arguments) {
    if (argument.starts_with(prefix)) return std::string(argument.substr(prefix.size()));
  }
  return {};
}

// Threads that run side by side fight over the coverage counters, and take twenty times as long. So
// scripts/fuzz pins each process to one processor, and here the library is made to count two, lest
// it leave out the code that shares work among threads.
void ShowTwoProcessors() {
  cpu_set_t allowed;
  cpu_set_t two;
  CPU_ZERO(&two);
  CPU_SET(0, &two);
  CPU_SET(1, &two);
  sched_getaffinity(0, sizeof allowed, &allowed);
  sched_setaffinity(0, sizeof two, &two);
  Impl::GetProcessorCount();
  sched_setaffinity(0, sizeof allowed, &allowed);
}

// Each payload with plain choices, and with random ones.
void WriteSeeds(const Test::Path& folder) {
  constexpr int kVariants = 4;
  std::mt19937 random(1);
  int number = 0;
  for (const ByteVector& payload : chosen->seeds()) {
    for (int variant = 0; variant < kVariants; ++variant) {
      ByteVector input = payload;
      for (size_t i = 0; i < Choices::kSize; ++i) input.push_back(variant == 0 ? 0 : random());
      Test::WriteFile(folder / ("seed-" + std::to_string(number++)), input);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  ShowTwoProcessors();
  Test::UseCountingAllocator();
  const std::span arguments(*argv, *argc);
  for (const Fuzz::Target& target : Fuzz::AllTargets()) {
    if (target.name == Argument(arguments, "--target=")) chosen = &target;
  }
  if (chosen == nullptr) {
    for (const Fuzz::Target& target : Fuzz::AllTargets()) std::puts(target.name.c_str());
    std::exit(*argc > 1 ? EXIT_FAILURE : EXIT_SUCCESS);
  }
  if (const Test::Path folder = Argument(arguments, "--seed-into="); !folder.empty()) {
    WriteSeeds(folder);
  }
  return 0;
}

// Changes either the choices or the payload. The choices get their share however long the payload
// is, and never slip out of place.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned seed) {
  if (size <= Choices::kSize) return LLVMFuzzerMutate(data, size, maxSize);
  uint8_t* const choices = data + size - Choices::kSize;
  std::mt19937 random(seed);
  if (random() % 2 == 0) {
    // The early choices are drawn in every run, the late ones seldom.
    const size_t position = std::min(random() % Choices::kSize, random() % Choices::kSize);
    choices[position] = random() % 4 == 0 ? 0 : random();
    return size;
  }
  const ByteVector kept(choices, data + size);
  const size_t payloadSize = LLVMFuzzerMutate(data, size - kept.size(), maxSize - kept.size());
  if (chosen->repair != nullptr) chosen->repair({data, payloadSize});
  return std::copy(kept.begin(), kept.end(), data + payloadSize) - data;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t blocks = Test::LiveBlocks();
  chosen->run({data, size});
  if (Test::LiveBlocks() != blocks) Fuzz::Fail("blocks of the host's allocator leaked");
  return 0;
}
