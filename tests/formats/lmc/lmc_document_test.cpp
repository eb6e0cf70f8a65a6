/*
 * Builds small layered documents in memory, some with bytes patched or cut off, and checks what
 * the decoder makes of their sections. The patches go to fixed offsets, which hold only while the
 * colour mode data and the resources are empty. Metadata, the transparent palette index and the
 * merged alpha are checked through queries and the number of decoded components. Damaged input
 * must end in a particular error code, raised by a particular function, without large allocations.
 */
#include <gmock/gmock.h>

#include "support/byte_builder.h"
#include "support/decode_wishes.h"
#include "support/decoding.h"
#include "support/lmc_files.h"
#include "support/refusal.h"
#include "support/test_allocator.h"

namespace QUOR::Test {
namespace {

// Where things lie in a document without colour mode data or resources.
enum Offset : size_t {
  kVersion = 4,
  kChannelCount = 12,
  kHeight = 14,
  kWidth = 18,
  kDepth = 22,
  kMode = 24,
  // From here on come four-byte big-endian lengths, each directly after the last because the
  // sections between them are empty: 26, 30, 34, 38.
  kColorModeLength = 26,
  kResourcesLength = 30,
  kLayerSectionLength = 34,
  kLayerInformationLength = 38,
  // The layer information length ends at 42 and a two-byte layer count follows, which puts the
  // first record at 44.
  kFirstLayer = 44,
};

// Read as a signed 32-bit number this is -2147483648; read as unsigned it claims 2 GiB.
const ByteVector kNegative = {0x80, 0, 0, 0};

// Has a fourth channel that an RGB document shows only when it is marked as merged transparency.
// Tests without that mark compare components 0 to 2.
Image Composite() { return LmcTestImage({4, 3}, 4, 8); }

// The vector is zero-filled, so each channel of the layer carries id 0.
LmcLayer Layer(uint32_t channelCount) {
  return {.channelIds = std::vector<int16_t>(channelCount),
          .image = LmcTestImage({2, 2}, channelCount, 8)};
}

TEST(LmcDocument, HandsOutTheFirstOfEachMetadataBlock) {
  // The wanted payloads are n bytes of value n, in the order of the queries below. The second 1039
  // must not replace the first. Names and payloads of odd and even length need different padding,
  // and one wrong pad byte would misplace the resources after it.
  const ByteVector file = BuildLmc({.composite = Composite(),
                                    .colorModeData = ByteVector(5),
                                    .resources = {{1005, {9}, "odd"},
                                                  {1059, {5, 5, 5, 5, 5}, "even"},
                                                  {1039, {1}},
                                                  {1039, {9, 9}},
                                                  {1060, {2, 2}, "x"},
                                                  {1061, {3, 3, 3}},
                                                  {1058, {4, 4, 4, 4}}}});
  const Decoding lmc(file);
  uint8_t n = 1;
  for (const auto query : {QUORDecoderGetICCProfile, QUORDecoderGetXMPData, QUORDecoderGetIPTCData,
                           QUORDecoderGetEXIF_1_Data, QUORDecoderGetEXIF_3_Data}) {
    EXPECT_EQ(lmc.Block(query), ByteVector(n, n));
    ++n;
  }
  // The pixels are read after the metadata, so the queries must not disturb where decoding
  // continues.
  EXPECT_EQ(lmc.Fill().bytes, Composite().Picked({0, 1, 2}).bytes);
}

TEST(LmcDocument, TheResourceWalkStopsAtTheEndOfItsSection) {
  // Past the section's length lie the signature (4), the id (2) and an empty padded name (2), so
  // the size field is at 30 + 4 + 8 = 42.
  constexpr size_t kFirstResourceSize = kResourcesLength + 4 + 8;
  // The one-byte resource now claims 9 bytes, more than its section has left. The block must come
  // back empty, while the pixels are still found through the section's own length.
  const ByteVector file = Patched(BuildLmc({.composite = Composite(), .resources = {{1039, {1}}}}),
                                  kFirstResourceSize, {0, 0, 0, 9});
  const Decoding lmc(file);
  EXPECT_TRUE(lmc.Block(QUORDecoderGetICCProfile).empty());
  EXPECT_EQ(lmc.Fill().bytes, Composite().Picked({0, 1, 2}).bytes);
}

TEST(LmcDocument, ATransparentIndexOutsideThePaletteIsNone) {
  // Big-endian 256 and 65535. A palette has entries 0 to 255, so 256 is the first index outside
  // it.
  for (const ByteVector& index : {ByteVector{1, 0}, ByteVector{255, 255}}) {
    const ByteVector file =
        BuildLmc({.mode = kLmcIndexed, .composite = Composite(), .resources = {{1047, index}}});
    const Decoding lmc(file, kWithColors);
    EXPECT_EQ(lmc.Ask(QUORDecoderGetPaletteTransparencyType), eQUORTransparencyNone);
    EXPECT_EQ(lmc.Fill().componentCount, 3u);
  }
}

TEST(LmcDocument, FindsMergedTransparency) {
  const auto block = [](const char* key, const ByteVector& data) {
    return ByteBuilder().Text("4WIM").Text(key).Counted(data);
  };
  // A complete block without data. Placed inside the data of another block it must be skipped with
  // that data; placed after one it counts.
  const ByteVector marker = block("Mt16", {}).bytes;
  // The first two bytes of a layer block are a signed layer count. 0xFFFE is -2, and a negative
  // count marks merged transparency. The count of 2 in the last case settles the matter as not
  // merged, although a marker follows.
  const std::pair<LmcFile, bool> cases[] = {
      {{.layers = {Layer(3)}}, false},
      {{.layers = {Layer(3), Layer(3)}, .mergedTransparency = true}, true},
      {{.taggedBlocks = block("Patt", marker).bytes}, false},
      {{.taggedBlocks = block("Patt", {1, 2, 3}).Add(marker).bytes}, true},
      {{.taggedBlocks = block("Lr16", {0xFF, 0xFE}).bytes}, true},
      {{.taggedBlocks = block("Layr", {0, 2}).Add(marker).bytes}, false}};
  for (auto [document, merged] : cases) {
    document.composite = Composite();
    EXPECT_EQ(Decode(BuildLmc(document)).componentCount, merged ? 4u : 3u);
  }
}

TEST(LmcDocument, DamageGivesItsCodeCheaply) {
  // Without layers, the section length at 34 is followed at 38 by the compression of the image
  // data. The layered file has its layer information length at that same offset.
  const ByteVector flat = BuildLmc({.composite = Composite(), .packBits = true});
  const ByteVector layered = BuildLmc({.composite = Composite(), .layers = {Layer(3)}});
  // Each refusal is named by the function that holds its check, so that none passes for another.
  const struct {
    ByteVector file;
    QUORError code;
    std::string_view check;
  } cases[] = {
      {Patched(flat, kVersion, {0, 2}), eQUORErrorUnsupportedVersion, "ReadHeader"},
      {Patched(flat, kMode, {0, 7}), eQUORErrorUnsupportedColorSpace, "AllowsDepth"},
      {Patched(flat, kDepth, {0, 1}), eQUORErrorUnsupportedBitDepth, "ReadHeader"},
      {Patched(flat, kDepth, {0, 16, 0, kLmcIndexed}), eQUORErrorUnsupportedBitDepth, "ReadHeader"},
      {Patched(flat, kHeight, ByteVector(4)), eQUORErrorInvalidDimensions, "Open"},
      {Patched(flat, kWidth, kNegative), eQUORErrorInvalidDimensions, "CheckMaxDimensions"},
      {Patched(flat, kChannelCount, ByteVector(6, 0xFF)), eQUORErrorEndOfData,
       "FieldReader::Block"},
      {Patched(flat, kColorModeLength, kNegative), eQUORErrorInvalidValue, "CheckedCast"},
      {Patched(flat, kResourcesLength, kNegative), eQUORErrorReadFailed, "CheckedCast"},
      {Patched(flat, kLayerSectionLength, kNegative), eQUORErrorReadFailed, "CheckedCast"},
      {Patched(flat, kLayerSectionLength + 4, {0, 2}), eQUORErrorUnsupportedCompression,
       "ReadImageDataHeader"},
      {Patched(layered, kLayerInformationLength, kNegative), eQUORErrorReadFailed, "CheckedCast"},
      {Patched(layered, kFirstLayer, {0, 0, 0, 3}), eQUORErrorInvalidDimensions,
       "LmcLayerRecord::Size"},
      {Patched(layered, kFirstLayer + 4, kNegative), eQUORErrorInvalidDimensions,
       "LmcLayerRecord::Size"},
      {{layered.begin(), layered.begin() + kFirstLayer + 20},
       eQUORErrorInvalidArgument,
       "ReadExact"},
      {BuildLmc({.composite = Composite(), .layers = {Layer(20)}}), eQUORErrorInvalidValue,
       "OfLayer"},
      {BuildLmc({.composite = Composite(), .resources = {{1047, {1}}}}), eQUORErrorFailed,
       "ReadResource"}};
  // Created after the table, so that building the files is not part of what it measures.
  const AllocationWatch watch;
  for (const auto& [file, code, check] : cases) {
    const Refusal refusal = RefusalIn([&file = file] { CodeOfDecodingAll(file); });
    EXPECT_EQ(refusal.code, code) << check;
    EXPECT_THAT(std::string(refusal.function), testing::HasSubstr(std::string(check)));
  }
  // Several cases claim sizes around 2 GiB. Staying below 1 MiB shows that such a claim is refused
  // before memory is reserved for it.
  EXPECT_LT(watch.PeakBytes(), 1u << 20);
}

TEST(LmcDocument, RefusesOptionsThatItDoesNotOffer) {
  const ByteVector file = BuildLmc({.composite = Composite()});
  // The document itself is valid, so both codes come from the wishes alone.
  EXPECT_EQ(CodeOfDecodingAll(file, DecodeWishes{.color = eQUORColorSpaceOptionRGB}),
            eQUORErrorUnsupportedColorSpaceOption);
  EXPECT_EQ(CodeOfDecodingAll(file, DecodeWishes{.packing = eQUORPackingUnknown}),
            eQUORErrorUnsupportedDecodeOptions);
}

TEST(LmcDocument, ACutFileGivesACodeOrTheSamePixels) {
  for (const ByteVector& file : SampleLmcFiles()) {
    // The whole file must decode first, as its pixels are the measure for the cuts below.
    EXPECT_EQ(CodeOfDecodingAll(file), eQUORErrorNone);
    const Image whole = Decode(file);
    for (size_t size = 4; size < file.size(); size += 3) {
      // The code is dropped on purpose: any refusal will do. The comparison runs only if decoding
      // returns, and then a cut file must not yield different pixels.
      CodeOf([&] { EXPECT_EQ(Decode({file.data(), size}).bytes, whole.bytes); });
    }
  }
}

}  // namespace
}  // namespace QUOR::Test
