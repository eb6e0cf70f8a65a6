#include <gtest/gtest.h>

#include "support/files.h"
#include "targets.h"

namespace QUOR::Test {
namespace {

// Every input with which a fuzzer once found a fault, kept in a folder named for its target.
TEST(Fuzzing, OldFindingsStayMended) {
  for (const Fuzz::Target& target : Fuzz::AllTargets()) {
    const Path folder = Path(QUOR_FINDINGS) / target.name;
    if (!exists(folder)) continue;
    for (const auto& finding : std::filesystem::directory_iterator(folder)) {
      target.run(ReadFile(finding.path()));
    }
  }
}

}  // namespace
}  // namespace QUOR::Test
