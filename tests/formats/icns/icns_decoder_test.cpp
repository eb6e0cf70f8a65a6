/*
 * Builds icns files from noise elements, decodes them and compares the result with the icnsutils
 * programs, with the elements' own bytes or with an expected error code. NoiseFile keeps the order
 * of the types it is given, which matters because a mask may stand before or after its image. A
 * Decoding starts on the first image, and NextImage moves on until it returns false.
 */
#include <gmock/gmock.h>

#include "support/byte_builder.h"
#include "support/decode_wishes.h"
#include "support/decoding.h"
#include "support/files.h"
#include "support/icns_files.h"
#include "support/libpng_judge.h"
#include "support/refusal.h"
#include "support/test_allocator.h"

namespace QUOR::Test {
namespace {

using testing::Each;
using testing::ElementsAre;

ByteVector NoiseFile(const std::vector<std::string>& types) {
  std::vector<IcnsPiece> elements;
  for (const std::string& type : types) elements.push_back(NoiseIcnsElement(type));
  return BuildIcns(elements);
}

// The types that end in # hold a one-bit image followed by a mask of the same size, so the second
// half is the mask.
ByteVector SecondHalf(const ByteVector& bytes) {
  return {bytes.begin() + std::ssize(bytes) / 2, bytes.end()};
}

TEST(IcnsDecoder, AgreesWithIcnsutilsOnEveryElement) {
  const TemporaryFolder folder;
  for (const ByteVector& file : SampleIcnsFiles()) {
    WriteFile(folder / "a.icns", file);
    RunTool("cd " + (folder / "").string() + " && icns2png -x a.icns");
    const Decoding icns(file, kWithColors);
    do {
      // The reported depth serves as an index from 0 to 3 into this table, because icns2png puts
      // the bits per pixel into names such as a_16x16x32.png.
      constexpr int kBits[] = {1, 4, 8, 32};
      const QUORDimension size = icns.Size();
      const std::string name =
          "a_" + std::to_string(size.width) + "x" + std::to_string(size.height) + "x" +
          std::to_string(kBits[icns.Ask<uint8_t>(QUORDecoderGetSourceBitDepth)]) + ".png";
      SCOPED_TRACE(name);
      const Image image = icns.Fill();
      EXPECT_EQ(MaxDifference(image, ReadWithLibpng(ReadFile(folder / name))), 0u);
    } while (icns.NextImage());
  }
}

TEST(IcnsDecoder, ReadsWhatIcnsutilsWrites) {
  const TemporaryFolder folder;
  for (const uint32_t side : {16, 32, 48, 128}) {
    Image image = NoiseImage({side, side}, 4);
    // At side 16 the eleven rows make 176 equal values in a plane, while one run holds at most
    // 130, so the encoder has to split them.
    std::fill(image.Row(2), image.Row(13), 0x33);  // Longer than the longest run.
    WriteFile(folder / "a.png", WriteWithLibpng(image));
    const ToolResult result = RunTool("cd " + (folder / "").string() + " && png2icns a.icns a.png");
    ASSERT_TRUE(result.succeeded) << result.output;
    const ByteVector file = ReadFile(folder / "a.icns");
    EXPECT_EQ(Decode(file, kWithColors).bytes, image.bytes);
    EXPECT_EQ(Decode(file, kWithoutAlpha).bytes, image.Picked({0, 1, 2}).bytes);
    const std::vector<Image> planes = Decoding(file).FillParts();
    ASSERT_EQ(planes.size(), 4u);
    for (uint32_t c = 0; c < 4; ++c) EXPECT_EQ(planes[c].bytes, image.Picked({c}).bytes);
  }
}

TEST(IcnsDecoder, DeliversIndicesAndMaskAsPlanes) {
  const ByteVector file = NoiseFile({"icm4", "icm#"});
  const Decoding icns(file);
  const std::vector<Image> parts = icns.FillParts();
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(icns.Size(), QUORDimension(16, 12));
  EXPECT_EQ(parts[0].bitsPerPixel, 4u);
  EXPECT_EQ(parts[0].bytes, NoiseIcnsElement("icm4").data);
  EXPECT_EQ(parts[1].bytes, SecondHalf(NoiseIcnsElement("icm#").data));
  EXPECT_THAT(icns.ComponentTypes(), ElementsAre(eQUORComponentIndex, eQUORComponentAlpha));
  EXPECT_EQ(icns.Ask(QUORDecoderGetColorSpace), eQUORColorSpaceIndexed);
  EXPECT_EQ(icns.Palette().entryCount, 16u);
  // The search for the mask has not passed over the image that holds it.
  EXPECT_TRUE(icns.NextImage());
  EXPECT_FALSE(icns.NextImage());
}

TEST(IcnsDecoder, FindsAMaskByItsTypeOrIsOpaque) {
  const auto maskOf = [](const std::vector<std::string>& types) {
    return Decoding(NoiseFile(types)).FillParts().back().bytes;
  };
  const ByteVector mask = NoiseIcnsElement("s8mk").data;
  EXPECT_EQ(maskOf({"s8mk", "is32"}), mask);
  // l8mk belongs to the larger il32 and ics# holds a one-bit mask, so the search passes both and
  // goes on to s8mk.
  EXPECT_EQ(maskOf({"is32", "il32", "l8mk", "ics#", "s8mk"}), mask);
  // Without a mask of its own type an image is opaque: is32 does not borrow the one-bit mask in
  // ics#, nor ics8 the s8mk of the same size.
  EXPECT_THAT(maskOf({"is32", "l8mk", "ics#"}), Each(0xFF));
  EXPECT_THAT(maskOf({"ics8", "s8mk", "ICN#"}), Each(0xFF));
  EXPECT_THAT(maskOf({"ICON"}), Each(0xFF));
}

TEST(IcnsDecoder, CutsRunsAtTheEndOfAPlane) {
  // A 0xFF repeats the next byte 130 times, so two such runs make 260 values for a plane of 256.
  // The four left over must be dropped and not carried into the next plane.
  const ByteVector runs = {0xFF, 1, 0xFF, 1, 0xFF, 2, 0xFF, 2, 0xFF, 3, 0xFF, 3};
  const std::vector<Image> planes = Decoding(BuildIcns({{"is32", runs}})).FillParts();
  for (uint32_t c = 0; c < 3; ++c) EXPECT_THAT(planes[c].bytes, Each(c + 1));
}

TEST(IcnsDecoder, PresentsOtherElementsWithoutPixels) {
  const ByteVector file = BuildIcns({{"TOC ", ByteVector(9)}, NoiseIcnsElement("ics#")});
  const Decoding icns(file, kWithColors);
  EXPECT_EQ(icns.Size(), QUORDimension(0, 0));
  EXPECT_TRUE(icns.Fill().bytes.empty());
  ASSERT_TRUE(icns.NextImage());
  EXPECT_EQ(icns.Size(), QUORDimension(16, 16));
  EXPECT_EQ(CodeOfDecodingAll(BuildIcns({})), eQUORErrorNone);
}

// Offset 12 is the length of the first element, behind 8 bytes of file header and 4 of type. It
// counts the element's own 8-byte header, so 7 is too small. In the run data 0x7F announces 128
// literal bytes where one follows, and 255 bytes are one short of 16 x 16 pixels.
TEST(IcnsDecoder, DamagedFilesGiveTheirCodes) {
  const ByteVector file = NoiseFile({"icm4", "is32", "icm#", "s8mk"});
  // Each refusal is named by the function that holds its check, so that none passes for another.
  const struct {
    ByteVector damaged;
    QUORError code;
    std::string_view check;
  } cases[] = {
      {Patched(file, 12, {0, 0, 0, 7}), eQUORErrorInvalidHeader, "ReadElementHeader"},
      {Patched(NoiseFile({"is32"}), 12, {0xFF, 0xFF, 0xFF, 0xFF}), eQUORErrorEndOfData, "ReadAt"},
      {BuildIcns({{"is32", {0xFF, 1, 0x7F, 2}}, NoiseIcnsElement("s8mk")}), eQUORErrorEndOfData,
       "::Take("},
      {BuildIcns({{"ics8", ByteVector(255)}, NoiseIcnsElement("ics#")}), eQUORErrorEndOfData,
       "IcnsContainer::Read("},
      {BuildIcns({{"s8mk", ByteVector(255)}, NoiseIcnsElement("is32")}), eQUORErrorEndOfData,
       "IcnsContainer::Read("}};
  for (const auto& [damaged, code, check] : cases) {
    const Refusal refusal = RefusalIn([&damaged = damaged] { CodeOfDecodingAll(damaged); });
    EXPECT_EQ(refusal.code, code) << check;
    EXPECT_THAT(std::string(refusal.function), testing::HasSubstr(std::string(check)));
  }
  EXPECT_EQ(CodeOfDecodingAll(file, kInPlanes), eQUORErrorUnsupportedDecodeOptions);
  // Cuts to 4 to 7 bytes leave the 8-byte file header incomplete; longer ones count as lost data.
  for (size_t size = 4; size < file.size(); ++size) {
    ASSERT_EQ(CodeOfDecodingAll({file.data(), size}),
              size < 8 ? eQUORErrorInvalidHeader : eQUORErrorEndOfData);
  }
}

// A failing allocation, read or seek costs the call that meets it, and no later one.
TEST(IcnsDecoder, RecoversFromEveryFailureOfTheHost) {
  const ByteVector file = NoiseFile({"icm4", "is32", "icm#", "s8mk", "ICN#"});
  const auto readAll = [&](MemoryStream& stream, const std::function<void()>& arm) {
    const Decoding icns(stream, kWithColors);
    // Arming waits until the decoder is open, so the failures strike Fill and NextImage alone.
    arm();
    const auto twice = [](const auto& call) {
      // A failed call is repeated once, and the repeat must bring what the first should have. A
      // picture is stored after Fill returns, so a failed Fill adds none.
      if (CodeOf(call) != eQUORErrorNone) call();
    };
    std::vector<ByteVector> images;
    for (bool more = true; more;) {
      twice([&] { images.push_back(icns.Fill().bytes); });
      twice([&] { more = icns.NextImage(); });
    }
    return images;
  };
  MemoryStream sound(file);
  const std::vector<ByteVector> right = readAll(sound, [] {});
  // Five elements give four images, since s8mk is just a mask.
  ASSERT_EQ(right.size(), 4u);
  // n counts from the arming, so the failure moves one call further with each round. The loop ends
  // once n lies beyond the last read, seek and allocation, when none of the three has failed.
  for (size_t n = 0;; ++n) {
    SCOPED_TRACE(n);
    MemoryStream reads(file), seeks(file);
    EXPECT_EQ(readAll(reads, [&] { reads.reads.failAt = reads.reads.count + n; }), right);
    EXPECT_EQ(readAll(seeks, [&] { seeks.seeks.failAt = seeks.seeks.count + n; }), right);
    std::optional<AllocationWatch> watch;
    MemoryStream memory(file);
    EXPECT_EQ(readAll(memory, [&] { watch.emplace(n); }), right);
    if (!watch->HasFailed() && !reads.reads.HasFailed() && !seeks.seeks.HasFailed()) break;
  }
}

}  // namespace
}  // namespace QUOR::Test
