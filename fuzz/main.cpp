// quor_fuzz --target=NAME [--seed-into=FOLDER] [libFuzzer's arguments]; without a target it lists
// them. libFuzzer passes over arguments that begin with two dashes.

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "support/files.h"
#include "support/host.h"
#include "support/test_allocator.h"
#include "targets.h"

namespace {

using namespace QUOR;

const Fuzz::Target* chosen = nullptr;

std::string Argument(std::span<char*> arguments, std::string_view prefix) {
  for (const std::string_view argument : arguments) {
    if (argument.starts_with(prefix)) return std::string(argument.substr(prefix.size()));
  }
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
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
    int number = 0;
    for (const Test::ByteVector& seed : chosen->seeds()) {
      Test::WriteFile(folder / ("seed-" + std::to_string(number++)), seed);
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t blocks = Test::LiveBlocks();
  chosen->run({data, size});
  if (Test::LiveBlocks() != blocks) Fuzz::Fail("blocks of the host's allocator leaked");
  return 0;
}
