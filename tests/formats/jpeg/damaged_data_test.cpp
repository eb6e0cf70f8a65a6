#include <gtest/gtest.h>

#include <string>

#include "jpeg/syntax.h"
#include "support/decoding.h"
#include "support/files.h"
#include "support/jpeg_files.h"

namespace QUOR::Test {
namespace {

using GXJPEG::Impl::kEOI;
using GXJPEG::Impl::kSOS;

// A file as libjpeg-turbo's own tool writes it, from a photograph in colour or grey.
ByteVector WriteWithCjpeg(bool grey, const std::string& options, const std::string& script) {
  const Image photograph = Photograph().Cropped({900, 600}, {96, 64});
  const TemporaryFolder folder;
  std::string header = (grey ? "P5\n" : "P6\n") + std::to_string(photograph.size.width) + " " +
                       std::to_string(photograph.size.height) + "\n255\n";
  ByteVector pixels(header.begin(), header.end());
  for (size_t at = 0; at < photograph.bytes.size(); at += 3) {
    if (grey) {
      pixels.push_back(photograph.bytes[at + 1]);
    } else {
      const auto first = photograph.bytes.begin() + static_cast<ptrdiff_t>(at);
      pixels.insert(pixels.end(), first, first + 3);
    }
  }
  WriteFile(folder / "in.pnm", pixels);
  std::string command = "cjpeg -quality 80 " + options;
  if (!script.empty()) {
    WriteFile(folder / "scans.txt",
              ByteSpan(reinterpret_cast<const uint8_t*>(script.data()), script.size()));
    command += " -scans " + (folder / "scans.txt").string();
  }
  command += " -outfile " + (folder / "out.jpg").string() + " " + (folder / "in.pnm").string();
  const ToolResult result = RunTool(command);
  if (!result.succeeded) throw std::runtime_error(result.output);
  return ReadFile(folder / "out.jpg");
}

struct ToolKind {
  const char* name;
  bool grey;
  const char* options;
  const char* script = "";
};

const ToolKind kToolKinds[] = {
    {"baseline", false, "-sample 2x2"},
    {"grey", true, ""},
    {"non-interleaved", false, "-sample 2x1", "0;\n1;\n2;\n"},
    {"restarts every block", false, "-sample 1x1 -restart 1B"},
    {"grey restarts every block", true, "-restart 1B"},
    {"restarts every row", false, "-sample 2x2 -restart 1"},
    {"progressive", false, "-sample 2x2",
     "0,1,2: 0-0, 0, 0;\n0: 1-5, 0, 0;\n2: 1-63, 0, 0;\n1: 1-63, 0, 0;\n0: 6-63, 0, 0;\n"},
    {"grey progressive", true, "-progressive"},
    {"successive approximation", false, "-sample 2x2 -progressive"},
    {"successive approximation, restarts every block", false,
     "-sample 2x2 -progressive -restart 1B"},
};

// The places in the entropy-coded data of every scan where a changed byte makes no marker.
std::vector<size_t> ScanDataPlaces(ByteSpan file) {
  std::vector<size_t> places;
  for (size_t scan = 0;; ++scan) {
    size_t at = 0;
    try {
      at = EndOfJpegSegment(file, kSOS, scan);
    } catch (const std::exception&) {
      return places;
    }
    for (; at + 1 < file.size(); ++at) {
      if (file[at] == 0xFF && file[at + 1] != 0 && !GXJPEG::Impl::IsRestart(file[at + 1])) break;
      if (file[at] != 0xFF && file[at - 1] != 0xFF) places.push_back(at);
    }
  }
}

// libjpeg-turbo's three verdicts on damaged entropy-coded data.
bool IsDamageOfTheData(const Libjpeg::Verdict& verdict) {
  for (const std::string& warning : verdict.warnings) {
    if (warning.find("premature end of data segment") != std::string::npos ||
        warning.find("bad Huffman code") != std::string::npos) {
      return true;
    }
    // Before a restart marker, 0xd0 to 0xd7: an interval that ended before its data did.
    const size_t extraneous = warning.find("extraneous bytes before marker 0xd");
    if (extraneous != std::string::npos) {
      const char digit =
          warning[extraneous + std::string_view("extraneous bytes before marker 0xd").size()];
      if (digit >= '0' && digit <= '7') return true;
    }
  }
  return false;
}

Configure AtScale(size_t index, bool tolerant) {
  constexpr uint8_t kScales[] = {eQUORDirectDecodeOff,    eQUORDirectDecodeThreeQuarters,
                                 eQUORDirectDecodeHalf,   eQUORDirectDecodeQuarter,
                                 eQUORDirectDecodeEighth, eQUORDirectDecodeOff};
  const uint8_t scale = kScales[index % std::size(kScales)];
  // The last of them resamples, through the rows of the full size.
  const QUORDimension target =
      index % std::size(kScales) == 5 ? QUORDimension(40, 30) : QUORDimension();
  return [=](DecodeOptions* options) {
    QUORDecodeOptionsSetDirectDecode(options, scale);
    QUORDecodeOptionsSetImageResampling(options, eQUORResamplingBicubic, target);
    QUORDecodeOptionsSetNoDecodeErrors(options, tolerant);
  };
}

// Single bytes changed at many places in the scan data of each kind of file: where libjpeg-turbo
// finds the data damaged, a strict decode fails with the data's end, at every scale and through
// every driver, and one that tolerates damage succeeds.
TEST(DamagedJpeg, FailsWhereLibjpegFindsTheDataDamaged) {
  constexpr uint8_t kChanges[] = {0x01, 0x18, 0x80, 0x46};
  size_t damaged = 0;
  for (const ToolKind& kind : kToolKinds) {
    SCOPED_TRACE(kind.name);
    const ByteVector file = WriteWithCjpeg(kind.grey, kind.options, kind.script);
    ASSERT_TRUE(Libjpeg::Judge(file).warnings.empty());
    const std::vector<size_t> places = ScanDataPlaces(file);
    constexpr size_t kPlacesPerFile = 60;
    for (size_t i = 0; i < kPlacesPerFile; ++i) {
      const size_t at = places[i * places.size() / kPlacesPerFile];
      ByteVector changed = file;
      changed[at] ^= kChanges[i % std::size(kChanges)];
      if (changed[at] == 0xFF) changed[at] ^= 0x02;
      const Libjpeg::Verdict verdict = Libjpeg::Judge(changed);
      if (!verdict.error.empty() || !IsDamageOfTheData(verdict)) continue;
      SCOPED_TRACE(testing::Message() << "byte " << at << ": " << verdict.warnings[0]);
      ++damaged;
      // Not every frame can be reduced directly at every scale.
      const size_t scale =
          CodeOf([&] { Decode(file, AtScale(i, false)); }) == eQUORErrorNone ? i : 0;
      EXPECT_EQ(CodeOf([&] { Decode(changed, AtScale(scale, false)); }), eQUORErrorEndOfData);
      EXPECT_EQ(CodeOf([&] { Decode(changed, AtScale(scale, true)); }), eQUORErrorNone);
    }
  }
  // Most changes are found; the rest only change a value.
  EXPECT_GE(damaged, std::size(kToolKinds) * 15);
}

// What libjpeg-turbo also mentions, bytes left over at the end of a scan before the next marker
// that is not a restart, is common enough in files that every reader shows them.
TEST(DamagedJpeg, BytesLeftBeforeTheEndOrTheNextScanAreTaken) {
  for (const ToolKind& kind : kToolKinds) {
    SCOPED_TRACE(kind.name);
    const ByteVector file = WriteWithCjpeg(kind.grey, kind.options, kind.script);
    const Image whole = Decode(file);
    const ByteVector padding = {0x00, 0x5A, 0x00, 0x00};
    ByteVector padded = file;
    padded.insert(padded.end() - 2, padding.begin(), padding.end());
    ASSERT_EQ(padded[padded.size() - 1], kEOI);
    EXPECT_EQ(Decode(padded).bytes, whole.bytes);
    try {
      const size_t later = FindJpegMarker(file, kSOS, 1);
      padded = file;
      padded.insert(padded.begin() + static_cast<ptrdiff_t>(later), padding.begin(), padding.end());
      EXPECT_EQ(Decode(padded).bytes, whole.bytes);
    } catch (const std::exception&) {
    }
  }
}

}  // namespace
}  // namespace QUOR::Test
