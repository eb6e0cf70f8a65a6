/*
 * Builds small JPEG files with chosen application segments, decodes them and checks the metadata,
 * density, frame values and table blob that the decoder reports. The helpers assemble segment
 * contents byte by byte, and FileWith puts them into an 8 by 8 colour image. Some tests then patch
 * the finished bytes at positions found by marker, to get files that the writer does not produce
 * by itself.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "formats/jpeg/engine.h"
#include "formats/jpeg/segment_layout.h"
#include "jpeg/syntax.h"
#include "support/decoding.h"
#include "support/jpeg_files.h"

namespace QUOR::Test {
namespace {

using namespace std::string_literals;
using Impl::JpegSegment::kXmpIdentifier;
using Segments = std::vector<Libjpeg::Segment>;

// Works from a std::string with its own length, so zero bytes inside the text are kept.
ByteVector ToBytes(const std::string& text) { return {text.begin(), text.end()}; }
Libjpeg::Segment App(int index, const std::string& data) { return {index, ToBytes(data)}; }

ByteVector FileWith(const Segments& segments) {
  return MakeJpeg(SmoothImage({8, 8}, 3), {.segments = segments});
}

// The chunk count is fixed at 3 however many chunks a test really writes, which lets the cases
// show how far the decoder relies on it.
Libjpeg::Segment Icc(char number, const std::string& data) {
  return App(2, "ICC_PROFILE\0"s + number + '\3' + data);
}

// The density is 01 2C by 00 96, that is 300 by 150, in the given unit. Another identifier makes a
// segment with the same layout that is not JFIF.
Libjpeg::Segment Jfif(char unit, const std::string& identifier = "JFIF") {
  return App(0, identifier + "\0\1\2"s + unit + "\1\x2C\0\x96\0\0"s);
}

Libjpeg::Segment Resources(const std::string& blocks) {
  return App(13, "Lumicraft 3.0\0"s + blocks);
}

// 200.5 by 100 dots, and the last fraction of all, which counts as one more.
const std::string kResolutionBlock =
    "4WIM\3\xED\0\0\0\0\0\x10\0\xC8\x80\0\0\1\0\1\0\x64\xFF\xFF\0\1\0\1"s;

TEST(JpegMetadata, JoinsProfileChunksByNumberOrElseByArrival) {
  // Numbers are used when they run from 1 to the number of chunks found. Chunks 3 and 1 leave a
  // gap and 2, 1, 1 repeats one, so both are joined as they arrive. In the last case the segment
  // without a count byte is ignored, and 2 and 1 are sorted although the stated count is 3.
  const std::pair<Segments, std::string> cases[] = {
      {{Icc(1, "a"), Icc(3, "c"), Icc(2, "b")}, "abc"},
      {{Icc(3, "c"), Icc(1, "a")}, "ca"},
      {{Icc(2, "b"), Icc(1, "a"), Icc(1, "c")}, "bac"},
      {{Icc(2, "b"), App(2, "ICC_PROFILE\0\1"s), Icc(1, "a")}, "ab"}};
  for (const auto& [segments, expected] : cases) {
    EXPECT_EQ(Decoding(FileWith(segments)).Block(QUORDecoderGetICCProfile), ToBytes(expected));
  }
}

TEST(JpegMetadata, KeepsTheLastBlockOfEachKindBeforeTheFirstScan) {
  const std::string xmp(kXmpIdentifier);
  // The longest EXIF data that fits: 65533 bytes after the length, less the 6 of the identifier.
  const std::string longest(65533 - 6, 'e');
  // An XMP segment with nothing after its identifier does not replace "new". EXIF counts in APP1
  // and APP2 but not in APP3. The first resource has a name and data that are both padded to even
  // length, and must be stepped over exactly to reach the IPTC block. The last block claims 9
  // bytes but has 3, so "ipt" stands.
  ByteVector file = MakeJpeg(
      SmoothImage({8, 8}, 3),
      {.progressive = true,
       .segments = {App(1, xmp + "old"), App(1, xmp + "new"), App(1, xmp), App(1, "Exif\0\0old"s),
                    App(2, "Exif\0\0"s + longest), App(3, "Exif\0\0other"s),
                    Resources("4WIM\1\1\2ab\0\0\0\0\1x\0"
                              "4WIM\4\4\0\0\0\0\0\3ipt\0"
                              "4WIM\4\4\0\0\0\0\0\x09"
                              "cut"s)}});
  const ByteVector late = ToBytes(
      "\xFF\xE1\0\x09"
      "Exif\0\0!"s);
  // A progressive file has several scans, and index 1 is the second, so this EXIF segment comes
  // after coded data and must not replace the longest one.
  file.insert(file.begin() + FindJpegMarker(file, GXJPEG::Impl::kSOS, 1), late.begin(), late.end());

  const Decoding decoder(file);
  decoder.Fill();
  EXPECT_EQ(decoder.Block(QUORDecoderGetXMPData), ToBytes("new"));
  EXPECT_EQ(decoder.Block(QUORDecoderGetEXIF_1_Data), ToBytes(longest));
  EXPECT_EQ(decoder.Block(QUORDecoderGetIPTCData), ToBytes("ipt"));
  // A length with its top bit set fails the whole decoding, unlike the block above that is merely
  // cut short.
  EXPECT_EQ(CodeOf([] { Decoding(FileWith({Resources("4WIM\4\4\0\0\x80\0\0\0x"s)})); }),
            eQUORErrorReadFailed);
}

// Other programs mark the segment and its blocks in their own way, with the same layout.
TEST(JpegMetadata, ReadsTheResourcesOfOtherPrograms) {
  // Thirteen characters and a zero, the same length as the identifier that Resources writes.
  const std::string identifier = "Other program\0"s;
  std::string resolution = kResolutionBlock;
  resolution.replace(0, 4, "RSRC");
  const std::string iptc = "RSRC\4\4\0\0\0\0\0\3ipt\0"s;
  // The IPTC data, and whether a resolution was found.
  const auto read = [](const Libjpeg::Segment& segment) {
    const Decoding decoder(FileWith({segment}));
    uint32_t unit = 0;
    double x = 0;
    double y = 0;
    uint32_t present = 0;
    Check(QUORDecoderGetImageResolution(decoder, &unit, &x, &y, &present));
    // The values 200 and 101 must appear exactly when a resolution is reported as present.
    EXPECT_EQ(present != 0, x == 200 && y == 101);
    return std::pair(decoder.Block(QUORDecoderGetIPTCData), present);
  };
  EXPECT_EQ(read(App(13, identifier + resolution + iptc)), std::pair(ToBytes("ipt"), 1U));
  // Every block is signed as the first.
  EXPECT_EQ(read(App(13, identifier + "4WIM" + iptc.substr(4) + resolution)),
            std::pair(ToBytes("ipt"), 0U));
  EXPECT_EQ(read(App(13, identifier + resolution + "4WIM" + iptc.substr(4))),
            std::pair(ByteVector(), 1U));
  // Twelve characters are no identifier, and outside APP13 only ours is one.
  EXPECT_EQ(read(App(13, "Other progra\0\0"s + iptc)), std::pair(ByteVector(), 0U));
  EXPECT_EQ(read(App(1, identifier + iptc)), std::pair(ByteVector(), 0U));
  EXPECT_EQ(read(App(1, "Lumicraft 3.0\0"s + iptc)), std::pair(ToBytes("ipt"), 0U));
}

TEST(JpegMetadata, TakesTheFirstDensity) {
  using Answer = std::tuple<uint32_t, double, double, uint32_t>;
  // JFXX is no density, and unit 0 gives just a ratio. JFIF in unit 2 wins over the resource block
  // behind it, but unit 3 is unknown and passed over, so the block counts and the later JFIF does
  // not.
  const std::pair<Segments, Answer> cases[] = {
      {{}, {eQUORResolutionPerInch, 72, 72, 0}},
      {{Jfif(1, "JFXX")}, {eQUORResolutionPerInch, 72, 72, 0}},
      {{Jfif(0)}, {eQUORResolutionAspectRatio, 300, 150, 1}},
      {{Jfif(2), Resources(kResolutionBlock)}, {eQUORResolutionPerCentimetre, 300, 150, 1}},
      {{Jfif(3), Resources(kResolutionBlock), Jfif(1)}, {eQUORResolutionPerInch, 200, 101, 1}}};
  for (const auto& [segments, expected] : cases) {
    Answer answer;
    // The names refer to the parts of answer, so the call below fills the tuple that is compared.
    auto& [unit, x, y, present] = answer;
    Check(QUORDecoderGetImageResolution(Decoding(FileWith(segments)), &unit, &x, &y, &present));
    EXPECT_EQ(answer, expected);
  }
}

TEST(JpegMetadata, DescribesTheFrame) {
  using Values = std::array<uint32_t, 3>;
  // Quality 2 scales the usual tables by 25, so an entry of 16 becomes 400. That needs 16-bit
  // tables, which baseline does not allow, and the frame becomes an extended one.
  const std::pair<Libjpeg::WriteOptions, Values> cases[] = {
      {{}, {0, eQUORJpegFrameBaseline, 0}},
      {{.quality = 2, .sampling = {{1, 2}}, .forceBaseline = false},
       {0, eQUORJpegFrameExtended, 1}},
      {{.progressive = true, .segments = {TransformSegment(0)}},
       {1, eQUORJpegFrameProgressive, 0}}};
  for (const auto& [options, expected] : cases) {
    const ByteVector file = MakeJpeg(SmoothImage({8, 8}, 3), options);
    for (uint32_t i = 0; i < expected.size(); ++i) {
      // The three values are asked for by adding to the first identifier, so their identifiers
      // must stay consecutive and in this order.
      EXPECT_EQ(Decoding(file).Integer(eQUORFormatJPEG, eQUORJpegValueUntransformed + i),
                expected[i]);
    }
  }
}

Impl::JpegTableBlock TablesOf(ByteSpan file) {
  const Decoding decoder(file);
  const ByteVector blob = decoder.Blob(eQUORFormatJPEG, eQUORJpegBlobTables).value();
  EXPECT_EQ(blob.size(), 2716U);
  // The Huffman blob has to equal bytes 526 to 2711 of the table blob, 2186 bytes in all.
  EXPECT_EQ(decoder.Blob(eQUORFormatJPEG, eQUORJpegBlobHuffman),
            ByteVector(&blob[526], &blob[2712]));
  Impl::JpegTableBlock block;
  std::memcpy(&block, blob.data(), sizeof block);
  return block;
}

TEST(JpegMetadata, TableBlockHoldsTheTablesInUse) {
  using namespace GXJPEG::Impl;
  const ByteVector color = MakeJpeg(SmoothImage({8, 8}, 3), {.sampling = {{2, 1}}});
  const Impl::JpegTableBlock block = TablesOf(color);
  // Sampling across and down, selectors and count.
  EXPECT_EQ(
      std::memcmp(reinterpret_cast<const char*>(&block) + 512, "\2\1\1\0\1\1\1\0\0\1\1\0\3", 13),
      0);
  // The zero that ends the literal is the fourth byte compared. Components 1 and 2 share a table,
  // so both name slot 1, yet slot 2 is filled too, as the next checks show.
  EXPECT_EQ(std::memcmp(block.ac.firstSlotWithTable, "\0\1\1", 4), 0);
  // Five bytes lead to the counts: two of marker, two of length and one for class and number.
  // Index 3 is the fourth table, and its 162 symbols follow the 16 counts.
  const uint8_t* chromaAc = &color[FindJpegMarker(color, kDHT, 3) + 5];
  EXPECT_EQ(std::memcmp(block.ac.codeCounts[2], chromaAc, 16), 0);
  EXPECT_EQ(std::memcmp(block.ac.symbols[2], chromaAc + 16, 162), 0);

  ByteVector grey = MakeJpeg(SmoothImage({8, 8}, 1));
  const size_t table = FindJpegMarker(grey, kDQT) + 4;
  // Renumbers the table to 3 in its own segment and in the component's entry of the frame header,
  // 12 bytes after that marker. Both must change together, or the frame would name a table that
  // the file does not define.
  grey[table] = grey[FindJpegMarker(grey, kSOF0) + 12] = 3;
  EXPECT_TRUE(
      std::equal(&grey[table + 1], &grey[table + 65], TablesOf(grey).quantization.tables[3]));
}

}  // namespace
}  // namespace QUOR::Test
