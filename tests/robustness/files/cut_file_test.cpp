// A cut file is read twice, with buffers and fresh memory that hold different bytes. If the two
// readings differ, a fill that succeeded left bytes unwritten, or used some that nobody wrote.

#include "robustness/catalogue.h"
#include "support/reading.h"
#include "support/test_allocator.h"

namespace QUOR::Test {
namespace {

Reading ReadOver(uint8_t background, ByteSpan file, const Way& way) {
  const FreshMemory fresh(background);
  return Read(file, way, background);
}

void ExpectCodeOrFullBuffers(ByteSpan cut, const Way& way) {
  const Reading first = ReadOver(0x11, cut, way);
  if (first.answers.empty()) return;
  EXPECT_EQ(FindWrongAnswer(ReadOver(0xEE, cut, way), first), "")
      << cut.size() << " bytes, " << way.name;
}

using CutFile = testing::TestWithParam<Sample>;
QUOR_TEST_EACH(CutFile, Samples());

TEST_P(CutFile, GivesACodeOrFullBuffers) {
  const Sample& sample = GetParam();
  std::vector<Way> ways;
  for (const Way& way : WaysToRead(sample.format)) ways.insert(ways.end(), {way, Tolerant(way)});
  for (const Way& way : ways) ExpectCodeOrFullBuffers(sample.file, way);

  // Neighbouring cuts are much alike, so under a sanitizer the ways take turns.
  const size_t stride = sample.IsSmall() ? 1 : sample.file.size() / ways.size();
  for (size_t cut = 0; cut * stride < sample.file.size() && !HasFailure(); ++cut) {
    for (size_t i = 0; i < ways.size(); ++i) {
      if (kSanitized && i != cut % ways.size()) continue;
      ExpectCodeOrFullBuffers(ByteSpan(sample.file).first(cut * stride), ways[i]);
    }
  }
}

}  // namespace
}  // namespace QUOR::Test
