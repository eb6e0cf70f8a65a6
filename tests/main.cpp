#include <gtest/gtest.h>

#include "support/host.h"
#include "support/test_allocator.h"

namespace {

// Fails every test that leaves a block of the host's allocator behind.
class LeakCheck : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { before_ = QUOR::Test::LiveBlocks(); }
  void OnTestEnd(const testing::TestInfo&) override {
    EXPECT_EQ(QUOR::Test::LiveBlocks(), before_) << "blocks of the host's allocator leaked";
  }

  size_t before_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QUOR::Test::UseCountingAllocator();
  testing::UnitTest::GetInstance()->listeners().Append(new LeakCheck);
  return RUN_ALL_TESTS();
}
