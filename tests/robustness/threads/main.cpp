// This program leaves the library untouched until its threads start, and keeps the runtime's
// allocator: the counting one takes a lock, which would hide races from the thread sanitizer.

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
