/*
 * Damages small JPEG files at chosen places and checks what the engine makes of them: an error
 * code, a warning or the pixels that remain. Most tests build a file with SmallFile, look up
 * positions by marker, and then overwrite bytes or cut and insert with Spliced. The result is
 * judged through StatusOf or EngineDecode. By default much damage is tolerated, strict mode turns
 * it into an error, and a Listener can decide through its answer. Positions belong to the file in
 * which they were looked up, so they go stale once an edit changes the length before them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine_decoding.h"
#include "jpeg/syntax.h"
#include "platform/processor.h"

namespace QUOR::Test {
namespace {

using namespace GXJPEG::Impl;

// Four MCU rows of six.
ByteVector SmallFile(const Libjpeg::WriteOptions& options = {}) {
  // The count holds without subsampling; with kSampling420 there are two MCU rows of three.
  return MakeJpeg(SmoothImage({48, 32}, 3), options);
}

// Replaces the bytes from `first` up to `end`, on a copy, so the caller's file stays whole. Equal
// positions only insert, and an empty `inserted` only removes.
ByteVector Spliced(ByteVector file, size_t first, size_t end, const ByteVector& inserted = {}) {
  file.insert(file.erase(file.begin() + first, file.begin() + end), inserted.begin(),
              inserted.end());
  return file;
}

// Records each warning and replies with `answer`: false stops the decode, true lets it go on where
// the engine can. The callback holds a pointer to the listener, which therefore has to stay in
// place until the decode is over.
struct Listener {
  GXJPEGWarningCallback Callback() {
    return {this, [](void* context, int32_t code, const void*) {
              auto& self = *static_cast<Listener*>(context);
              self.codes.push_back(code);
              return self.answer;
            }};
  }

  bool answer = true;
  std::vector<int32_t> codes;
};

TEST(Damage, EachFaultOfASegmentHasItsCode) {
  struct Case {
    uint8_t marker;
    size_t offset;  // From the marker's 0xFF.
    uint8_t byte;
    GXJPEGError expected;
  };
  // Offset 1 replaces the marker itself, 2 and 3 are the segment's length, and the contents start
  // at 4. For instance, a table of 64 bytes needs a DQT length of 2 + 1 + 64 = 67, so 66 is one
  // short. Offset 6 in SOF0 is the low byte of the height, whose high byte is already 0 for 32
  // rows.
  const Case cases[] = {
      {kDQT, 3, 66, eGXJPEGErrorBadQuantTableLength},
      {kDQT, 4, 0x04, eGXJPEGErrorBadQuantTableId},
      {kDQT, 4, 0x20, eGXJPEGErrorBadQuantPrecision},
      {kDHT, 4, 0x20, eGXJPEGErrorBadHuffmanTable},
      {kDHT, 20, 250, eGXJPEGErrorBadHuffmanTable},
      {kDHT, 21, 0x0C, eGXJPEGErrorBadEntropyData},
      {kDHT, 1, kSOF0, eGXJPEGErrorBadFrameHeader},
      {kDHT, 1, kSOI, eGXJPEGErrorBadMarkerSequence},
      {kDHT, 1, kSOS, eGXJPEGErrorScanBeforeHuffmanTables},
      {kDHT, 2, 0xF0, eGXJPEGErrorUnexpectedEndOfData},
      {kSOF0, 1, 0xC3, eGXJPEGErrorBadMarkerSequence},
      {kSOF0, 1, 0xFE, eGXJPEGErrorScanBeforeFrame},
      {kSOF0, 4, 12, eGXJPEGErrorUnsupportedLayout},
      {kSOF0, 6, 0, eGXJPEGErrorEmptyImage},
      {kSOF0, 9, 5, eGXJPEGErrorBadComponentCount},
      {kSOF0, 11, 0x51, eGXJPEGErrorBadFrameHeader},
      {kSOF0, 14, 0x31, eGXJPEGErrorBadSamplingFactors},
      {kSOF0, 12, 2, eGXJPEGErrorBadQuantTableId},
      {kSOS, 1, kEOI, eGXJPEGErrorBadMarkerSequence},
      {kSOS, 4, 2, eGXJPEGErrorBadScanHeader},
      {kSOS, 5, 9, eGXJPEGErrorBadScanHeader},
      {kSOS, 6, 0x40, eGXJPEGErrorBadScanHeader},
      {kSOS, 6, 0x30, eGXJPEGErrorBlockDecodeFailed},
      {kSOS, 13, 0x0E, eGXJPEGErrorBadScanHeader},
  };
  for (const Case& c : cases) {
    // A fresh file for each case, so that each has exactly one wrong byte.
    ByteVector file = SmallFile({.sampling = kSampling420});
    file[FindJpegMarker(file, c.marker) + c.offset] = c.byte;
    EXPECT_EQ(StatusOf(file), c.expected) << &c - cases;
  }
}

TEST(Damage, HarmlessOdditiesChangeNothing) {
  const ByteVector file = SmallFile({.restartRows = 1});
  const size_t restart = FindJpegMarker(file, kRST0 + 1);
  ByteVector sameIds = file;
  // A component takes three bytes in the frame header and two in the scan header. With the same id
  // everywhere, only their order tells the components apart.
  for (size_t c = 0; c < 3; ++c) {
    sameIds[FindJpegMarker(file, kSOF0) + 10 + 3 * c] = 7;
    sameIds[FindJpegMarker(file, kSOS) + 5 + 2 * c] = 7;
  }
  // In turn: stray bytes before the start of the image, a fill byte and an empty Huffman segment
  // with a stray byte after it, fill bytes before a restart marker, a missing end marker, and
  // equal ids. Even strict mode has to accept them all.
  for (const ByteVector& odd :
       {Spliced(file, 0, 0, {1, 0xFF, 0xE1, 2}), Spliced(file, 2, 2, {0xFF, 0xFF, kDHT, 0, 2, 9}),
        Spliced(file, restart, restart, {0xFF, 0xFF}), Spliced(file, file.size() - 2, file.size()),
        sameIds}) {
    for (const bool parallel : {false, true}) {
      EXPECT_EQ(EngineDecode(odd, {.strict = true, .parallelHuffman = parallel}).bytes,
                EngineDecode(file).bytes);
    }
  }
}

// Bytes left before a restart marker, an interval that runs into the next one, a scan whose data
// ends at the next scan's marker: strict mode stops at each with the data's damage, and a listener
// hears of it and decides.
TEST(Damage, DataThatLosesItsPlaceIsDamage) {
  const ByteVector restarts = SmallFile({.restartInterval = 1});
  const size_t restart = FindJpegMarker(restarts, kRST0 + 1);
  const ByteVector progressive = SmallFile({.progressive = true});
  const size_t firstData = EndOfJpegSegment(progressive, kSOS);
  // The data ends at the first 0xFF that no 0 follows, since 0xFF 0 is a stuffed data byte.
  size_t firstEnd = firstData;
  while (progressive[firstEnd] != 0xFF || progressive[firstEnd + 1] == 0) ++firstEnd;
  const ByteVector cases[] = {
      Spliced(restarts, restart, restart, {1, 2}),
      Spliced(restarts, restart - 2, restart),
      Spliced(progressive, firstData, firstEnd),
  };
  for (const ByteVector& damaged : cases) {
    SCOPED_TRACE(&damaged - cases);
    for (const bool parallel : {false, true}) {
      EXPECT_EQ(StatusOf(damaged, {.strict = true, .parallelHuffman = parallel}),
                eGXJPEGErrorBadEntropyData);
    }
    Listener listener = {false};
    const GXJPEGWarningCallback callback = listener.Callback();
    EXPECT_EQ(StatusOf(damaged, {.warnings = &callback}), eGXJPEGErrorBadEntropyData);
    // One entry means that the decode stopped at the first warning, without asking again.
    EXPECT_EQ(listener.codes, std::vector<int32_t>{eGXJPEGErrorBadEntropyData});
  }
  // Tolerated, the bytes before a marker are dropped.
  EXPECT_EQ(EngineDecode(cases[0]).bytes, EngineDecode(restarts).bytes);
}

TEST(Damage, QuantizersHoldFromAComponentsFirstScan) {
  const ByteVector file = SmallFile({.scans = {{{0}}, {{1, 2}}}});
  const size_t table = FindJpegMarker(file, kDQT, 1);
  const size_t tableEnd = EndOfJpegSegment(file, kDQT, 1);
  const size_t scan = FindJpegMarker(file, kSOS, 1);
  // The chroma's table moves behind the first scan, and takes over the luma's number.
  ByteVector moved(file.begin() + table, file.begin() + tableEnd);
  // Byte 4 of the segment holds the table's number.
  moved[4] = 0;
  // The insertion comes first because it lies further back; removing the old table first would
  // shift `scan`.
  ByteVector reused = Spliced(Spliced(file, scan, scan, moved), table, tableEnd);
  // These are the table numbers of the second and third components. Table 0 now changes between
  // the scans, so the luma must keep the values that it had at its own scan.
  reused[FindJpegMarker(reused, kSOF0) + 15] = reused[FindJpegMarker(reused, kSOF0) + 18] = 0;
  for (const GXJPEGDecodeMode mode : {eGXJPEGDecodePixels, eGXJPEGDecodeHalf}) {
    EXPECT_EQ(EngineDecode(reused, {.mode = mode}).bytes, EngineDecode(file, {.mode = mode}).bytes);
  }
}

TEST(Damage, LostIntervalsComeOutGreyOrFailTheParallelDecode) {
  const ByteVector file = SmallFile({.restartRows = 1});
  // Takes out the first restart marker and the whole second MCU row, so that the data runs from
  // the first row straight to the marker numbered 1.
  const ByteVector damaged =
      Spliced(file, FindJpegMarker(file, kRST0), FindJpegMarker(file, kRST0 + 1));
  Image expected = EngineDecode(file);
  // The numbered marker lets the decoder put the later rows in their places, and only rows 8 to 15
  // stay grey.
  std::fill(expected.Row(8), expected.Row(16), 128);
  EXPECT_EQ(EngineDecode(damaged, {.parallelHuffman = false}).bytes, expected.bytes);
  EXPECT_EQ(StatusOf(damaged), eGXJPEGErrorBadMarkerSequence);
}

TEST(Damage, StrictModeOrTheListenerDecidesOnABadCode) {
  // The only block gets a DC difference of 0, then sixteen ones, which are no AC code.
  ByteVector file = MakeJpeg(NoiseImage({8, 8}, 1), {.quality = 100});
  const size_t data = EndOfJpegSegment(file, kSOS);
  // Each 0xFF counts as eight ones and its 0 is dropped. After the two zero bits of the DC code
  // come 6 + 8 + 8 = 22 ones, more than the longest code has.
  file = Spliced(file, data, data, {0x3F, 0xFF, 0, 0xFF, 0});
  EXPECT_EQ(StatusOf(file), eGXJPEGErrorNone);
  EXPECT_EQ(StatusOf(file, {.strict = true}), eGXJPEGErrorBlockDecodeFailed);
  for (const bool answer : {true, false}) {
    Listener listener = {answer};
    const GXJPEGWarningCallback callback = listener.Callback();
    // The same fault passes or fails by the listener's answer alone.
    EXPECT_EQ(StatusOf(file, {.warnings = &callback}) == eGXJPEGErrorNone, answer);
    EXPECT_EQ(listener.codes, std::vector<int32_t>{eGXJPEGErrorBadEntropyData});
  }
}

TEST(Damage, SequentialDataMustReachTheLastRow) {
  // No restarts, intervals that end within an MCU row of six, and intervals of exactly one row.
  for (const uint32_t interval : {0, 4, 6}) {
    SCOPED_TRACE(interval);
    const ByteVector file = SmallFile({.restartInterval = interval});
    // An end marker after the cut must not make short data pass as complete.
    for (const ByteVector& ending : {ByteVector{}, ByteVector{0xFF, kEOI}}) {
      // Half of the data is gone, so whole rows are missing, and this fails even without strict
      // mode. Which of the two codes comes depends on where the cut falls in the bits.
      const size_t middle = (EndOfJpegSegment(file, kSOS) + file.size()) / 2;
      const GXJPEGError early = StatusOf(Spliced(file, middle, file.size(), ending));
      EXPECT_TRUE(early == eGXJPEGErrorUnexpectedEndOfData ||
                  early == eGXJPEGErrorBlockDecodeFailed);

      // Takes the end marker and the last six bytes of data, which is tolerated after one warning.
      const ByteVector late = Spliced(file, file.size() - 8, file.size(), ending);
      Listener listener;
      const GXJPEGWarningCallback callback = listener.Callback();
      EXPECT_EQ(StatusOf(late, {.warnings = &callback}), eGXJPEGErrorNone);
      EXPECT_EQ(listener.codes, std::vector<int32_t>{eGXJPEGErrorUnexpectedEndOfData});
      EXPECT_EQ(StatusOf(late, {.strict = true}), eGXJPEGErrorUnexpectedEndOfData);
    }
  }
}

TEST(Damage, EveryComponentNeedsItsScan) {
  const ByteVector file = SmallFile({.sampling = kSampling420, .scans = {{{0}}, {{1}}, {{2}}}});
  for (const size_t scan : {1, 2}) {
    const size_t at = FindJpegMarker(file, kSOS, scan);
    for (const ByteVector& ending : {ByteVector{}, ByteVector{0xFF, kEOI}}) {
      const ByteVector cut = Spliced(file, at, file.size(), ending);
      EXPECT_EQ(StatusOf(cut, {.strict = true}), eGXJPEGErrorUnexpectedEndOfData);
      Listener listener;
      const GXJPEGWarningCallback callback = listener.Callback();
      // The listener agrees to go on, yet a component without data still fails the decode.
      EXPECT_EQ(StatusOf(cut, {.warnings = &callback}), eGXJPEGErrorUnexpectedEndOfData);
      EXPECT_EQ(listener.codes, std::vector<int32_t>{eGXJPEGErrorUnexpectedEndOfData});
    }
  }
}

TEST(Damage, ProgressiveScansBeforeACutAreDelivered) {
  const ByteVector file = SmallFile({.progressive = true});
  const size_t cut = FindJpegMarker(file, kSOS, 4);
  // The judge gets the first four scans and the end marker, a complete file. It has a transform of
  // its own, hence the tolerance of 4 levels.
  const Image expected = JudgeJpeg(Spliced(file, cut, file.size() - 2));
  // A cut right before a scan header passes even in strict mode. Six bytes more leave a broken
  // header, which only strict mode rejects.
  EXPECT_LE(MaxDifference(EngineDecode(ByteSpan(file).first(cut), {.strict = true}), expected), 4U);
  EXPECT_LE(MaxDifference(EngineDecode(ByteSpan(file).first(cut + 6)), expected), 4U);
  EXPECT_EQ(StatusOf(ByteSpan(file).first(cut + 6), {.strict = true}),
            eGXJPEGErrorUnexpectedEndOfData);

  // A cut in the first scan leaves rows with nothing of their own, whatever the listener says.
  const size_t firstData = EndOfJpegSegment(file, kSOS);
  const ByteSpan early = ByteSpan(file).first(firstData + 2);
  Listener listener;
  const GXJPEGWarningCallback callback = listener.Callback();
  EXPECT_EQ(StatusOf(early, {.warnings = &callback}), eGXJPEGErrorUnexpectedEndOfData);
  EXPECT_EQ(listener.codes, std::vector<int32_t>{eGXJPEGErrorUnexpectedEndOfData});

  // With restart markers alike, in the first scan and in a later one.
  const ByteVector restarts = SmallFile({.restartInterval = 2, .progressive = true});
  // 24 MCUs in intervals of two give 11 restart markers a scan, among them number 3 just once, so
  // its third occurrence lies in the third scan.
  const size_t laterCut = FindJpegMarker(restarts, kRST0 + 3, 2);
  ASSERT_GT(laterCut, FindJpegMarker(restarts, kSOS, 1));
  EXPECT_EQ(StatusOf(ByteSpan(restarts).first(laterCut)), eGXJPEGErrorNone);
  EXPECT_EQ(StatusOf(ByteSpan(restarts).first(laterCut), {.strict = true}),
            eGXJPEGErrorUnexpectedEndOfData);
  EXPECT_EQ(StatusOf(ByteSpan(restarts).first(FindJpegMarker(restarts, kRST0 + 1))),
            eGXJPEGErrorUnexpectedEndOfData);
}

TEST(Damage, ProgressiveScansAreCheckedAndCounted) {
  ByteVector file = SmallFile({.scans = {{{0, 1, 2}, 0, 0}, {{0}, 5, 5}}});
  // A copy of the second scan, header and data, without the end marker. It has to be a copy,
  // because a vector cannot insert a range of its own elements.
  const ByteVector scan(file.begin() + FindJpegMarker(file, kSOS, 1), file.end() - 2);
  // The file starts with two scans, and 98 copies bring it to 100, the most that are accepted.
  for (int count = 2; count < 100; ++count) file.insert(file.end() - 2, scan.begin(), scan.end());
  EXPECT_EQ(StatusOf(file), eGXJPEGErrorNone);
  file.insert(file.end() - 2, scan.begin(), scan.end());
  EXPECT_EQ(StatusOf(file), eGXJPEGErrorTooManyScans);
  // Sets the first frequency to 6 while the last stays 5. The bad header is reported although
  // there are also too many scans, as it comes earlier in the file.
  file[FindJpegMarker(file, kSOS, 1) + 7] = 6;
  EXPECT_EQ(StatusOf(file), eGXJPEGErrorBadScanHeader);
  // A bad table counts even if no scan follows it.
  file.resize(FindJpegMarker(file, kSOS, 1));
  file.back() = 0x0C;
  EXPECT_EQ(StatusOf(file), eGXJPEGErrorBadEntropyData);
}

// For the sanitizers, and for the promise that even nonsense decodes alike on every processor.
TEST(Damage, RandomBytesGiveTheSameResultWithEitherInstructions) {
  // The seed is fixed, so a failing round can be repeated.
  std::mt19937 random(1);
  // Every error counts as an empty result, so the two runs have to agree on whether a file decodes
  // and on its pixels, but not on the error code.
  const auto outcome = [](ByteSpan file) {
    return StatusOf(file) == eGXJPEGErrorNone ? EngineDecode(file).bytes : ByteVector{};
  };
  for (const Libjpeg::WriteOptions& options :
       {Libjpeg::WriteOptions{.sampling = kSampling420, .optimize = true},
        {.restartInterval = 3},
        {.restartInterval = 5, .progressive = true},
        {.sampling = {{2, 1}}, .progressive = true}}) {
    const ByteVector file = SmallFile(options);
    // Damage starts at the first Huffman table; what comes before it stays intact.
    const size_t first = FindJpegMarker(file, kDHT);
    for (int round = 0; round < 200; ++round) {
      ByteVector damaged = file;
      for (int i = 0; i <= round % 3; ++i)
        damaged[first + random() % (file.size() - first)] = random();
      const ByteVector wide = outcome(damaged);
      // Lives until the end of the round. Declared outside the loop, it would also cover the first
      // decode of the later rounds, and the comparison would mean nothing.
      const Impl::BaselineInstructionsOnly sse2;
      ASSERT_EQ(outcome(damaged), wide) << round;
    }
  }
}

}  // namespace
}  // namespace QUOR::Test
