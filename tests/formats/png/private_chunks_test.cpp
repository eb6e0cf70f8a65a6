/*
 * Tests private PNG chunks in both directions: QUORWritePrivateChunk puts them into a file, and a
 * decoder set up by Listing gives back those with listed names. A chunk holds one byte with the
 * length of its prefix, the prefix, and the body as a zlib stream. Listed chunks share one
 * numbering in file order, whatever their names. Bodies come out piece by piece, so Portions and
 * BodyThroughBuffer repeat the same request until nothing is left.
 */
#include <zlib.h>

#include "png_helpers.h"
#include "support/files.h"
#include "support/test_allocator.h"

namespace QUOR::Test {
namespace {

using testing::ElementsAre;

// A NUL follows each name, the last one being the literal's own. Listing passes the count, 3,
// separately, so the two have to change together.
constexpr char kNames[] = "prVa\0prVb\0tEXt";
const Image kImage = NoiseImage({60, 60}, 3);

Configure Listing(std::optional<uint32_t> portionSize = {}) {
  // Captures by copy, since the lambda runs after Listing has returned.
  return [=](DecodeOptions* options) {
    Check(QUORDecodeOptionsSetPrivateChunkNames(options, kNames));
    Check(QUORDecodeOptionsSetIntValue(options, eQUORFormatPNG, eQUORPngOptionChunkNameCount, 3));
    if (!portionSize) return;
    QUORDecodeOptionsSetIntValue(options, eQUORFormatPNG, eQUORPngOptionPortionSize, *portionSize);
  };
}

QUORError AddChunk(Encoder* encoder, const char* name, uint8_t prefixSize, uint32_t level,
                   const ByteVector& data) {
  return QUORWritePrivateChunk(encoder, name, prefixSize, level, data.size(), data.data());
}

// Tells a missing item (nullopt) from one that is there but empty, which Portions relies on to
// know where to stop.
std::optional<ByteVector> Item(const Decoding& decoding, uint32_t key, uint32_t index) {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  if (!decoding.Ask(QUORDecoderGetMetaDataBlobAtIndex, eQUORFormatPNG, key, index, &data, &size)) {
    return std::nullopt;
  }
  const ByteVector copy(data, data + size);
  // A body is the caller's to free, unlike a name or prefix. The bytes are copied first because
  // the data is gone after this.
  if (key == eQUORPngKeyChunkBody) CountingFree(const_cast<uint8_t*>(data));
  return copy;
}

// Each request moves on to the next portion of the body. An empty body still gives one portion, of
// no bytes.
std::vector<ByteVector> Portions(const Decoding& decoding, uint32_t index) {
  std::vector<ByteVector> portions;
  while (const auto portion = Item(decoding, eQUORPngKeyChunkBody, index)) {
    portions.push_back(*portion);
  }
  return portions;
}

ByteVector BodyThroughBuffer(const Decoding& decoding, uint32_t index, uint32_t bufferSize) {
  ByteVector body;
  ByteVector buffer(bufferSize);
  uint32_t written = 0;
  while (decoding.Ask(QUORDecoderGetMetaDataBlobClientBuffer, eQUORFormatPNG, eQUORPngKeyChunkBody,
                      index, buffer.data(), bufferSize, &written)) {
    // A piece may fill only part of the buffer; what lies behind the written bytes is left from an
    // earlier round.
    body.insert(body.end(), buffer.begin(), buffer.begin() + written);
  }
  return body;
}

ByteVector FileWith(const std::vector<PngChunk>& chunks) {
  return WithChunks(WriteWithLibpng(kImage), "IDAT", chunks);
}

// pngcheck refuses a file with a chunk that is critical, public (as all that the PNG standard
// defines are) or has its reserved bit set, and so the encoder refuses their names.
TEST(PngPrivateChunks, TakeOnlyNamesLeftToPrivateUse) {
  const TemporaryFolder folder;
  const ByteVector data = BytesOf("v1hello!");
  const auto check = [&](const ByteVector& file) {
    WriteFile(folder / "a.png", file);
    const ToolResult pngcheck = RunTool("pngcheck -q '" + (folder / "a.png").string() + "'");
    EXPECT_TRUE(pngcheck.succeeded) << pngcheck.output;
  };
  for (const char* name : {"prIv", "prIV", "abCd", "zzZz"}) {
    PngEncoding encoding;
    EXPECT_EQ(AddChunk(encoding, name, 2, 6, data), eQUORErrorNone) << name;
    const ByteVector file = encoding.Encode(kImage);
    // Chunk 0 is IHDR, so the private chunk comes directly after it.
    EXPECT_EQ(SplitPng(file)[1].name, name);
    check(file);
  }
  PngEncoding refusing;
  // The case of each letter counts: PRIV fails on its first, pRIv on its second and prav on its
  // third. The fourth is free, as prIv and prIV show above. A digit or a wrong length fails too.
  for (const char* name : {"IDAT", "IHDR", "IEND", "PLTE", "PRIV", "tEXt", "iCCP", "gAMA", "oFFs",
                           "gIFx", "pRIv", "prav", "pr1v", "pr"}) {
    EXPECT_EQ(AddChunk(refusing, name, 2, 6, data), eQUORErrorInvalidArgument) << name;
  }
  // The same encoder must still write a file that pngcheck accepts after all these refusals.
  check(refusing.Encode(kImage));
}

TEST(PngPrivateChunks, MakeTheRoundTripThroughBothFunctions) {
  PngEncoding encoding;
  const ByteVector noise = NoiseImage({1000, 200}, 1).bytes;
  // With a prefix size of 2, "v1" becomes the prefix and "hello!" the body, which portions of 3
  // bytes split into "hel" and "lo!".
  Check(AddChunk(encoding, "prVa", 2, 6, BytesOf("v1hello!")));
  Check(AddChunk(encoding, "skIP", 0, 6, BytesOf("not listed")));
  Check(AddChunk(encoding, "prVb", 0, 0, noise));
  Check(AddChunk(encoding, "prVa", 0, 9, ByteVector(5000, 7)));
  // The prefix takes all three bytes, which leaves an empty body.
  Check(AddChunk(encoding, "prVa", 3, 9, BytesOf("all")));
  const ByteVector file = encoding.Encode(kImage);
  EXPECT_EQ(SplitPng(file)[1].name, "prVa");
  EXPECT_EQ(ReadWithLibpng(file).bytes, kImage.bytes);

  const Decoding decoding(file, Listing(3));
  // Five chunks were added, but skIP is not listed and takes no index, so the noise has index 1
  // and the 5000 sevens index 2.
  EXPECT_EQ(decoding.Integer(eQUORFormatPNG, eQUORPngKeyPrivateChunkCount), 4);
  EXPECT_EQ(Item(decoding, eQUORPngKeyChunkPrefix, 0), BytesOf("v1"));
  EXPECT_EQ(Item(decoding, eQUORPngKeyChunkPrefix, 1), ByteVector());
  // The name comes with its NUL, hence 5 bytes.
  EXPECT_EQ(Item(decoding, eQUORPngKeyChunkName, 1), BytesOf({"prVb", 5}));
  EXPECT_EQ(Item(decoding, eQUORPngKeyChunkName, 4), std::nullopt);
  EXPECT_THAT(Portions(decoding, 0), ElementsAre(BytesOf("hel"), BytesOf("lo!")));
  EXPECT_THAT(Portions(decoding, 3), ElementsAre(ByteVector()));
  EXPECT_EQ(BodyThroughBuffer(decoding, 1, 7777), noise);
  // Decoding the pixels between two bodies must not disturb the chunk read after it.
  EXPECT_EQ(decoding.Fill().bytes, kImage.bytes);
  // Its input is used up long before its output ends.
  EXPECT_EQ(BodyThroughBuffer(decoding, 2, 1), ByteVector(5000, 7));
}

TEST(PngPrivateChunks, OneOfTenMegabytesIsReadInPortions) {
  PngEncoding encoding;
  Check(AddChunk(encoding, "prVa", 0, 0, ByteVector(10 << 20, 1)));
  const ByteVector file = encoding.Encode(kImage);

  // Starts after the encoding, so that the encoder's own memory does not count towards the peak.
  const AllocationWatch watch;
  const Decoding decoding(file, Listing());
  std::vector<size_t> sizes;
  for (const ByteVector& portion : Portions(decoding, 0)) sizes.push_back(portion.size());
  EXPECT_THAT(sizes, ElementsAre(4 << 20, 4 << 20, 2 << 20));
  // One portion of 4 MiB fits below this limit but two do not, so it also depends on Item freeing
  // each portion before the next is requested.
  EXPECT_LT(watch.PeakBytes(), 5 << 20);
}

TEST(PngPrivateChunks, MalformedOrTooManyFailCreation) {
  // The single 0 byte says that there is no prefix, and no body follows. A thousand such chunks
  // are still accepted.
  const std::vector<PngChunk> most(1000, {"prVa", {0}});
  const ByteVector full = FileWith(most);
  EXPECT_THAT(Portions(Decoding(full, Listing()), 999), ElementsAre(ByteVector()));
  // The first file lacks even the length byte, the second announces a prefix of 3 bytes but has 2,
  // and the third has 1001 chunks, the last of them unlisted.
  for (const ByteVector& file : {FileWith({{"prVa", {}}}), FileWith({{"tEXt", {3, 'a', 'b'}}}),
                                 WithChunks(FileWith(most), "IDAT", {{"skIP", {}}})}) {
    EXPECT_EQ(CodeOf([&] { Decoding(file, Listing()); }), eQUORErrorReadFailed);
  }
}

TEST(PngPrivateChunks, ABodyEndsWithItsZlibStream) {
  const ByteVector text = BytesOf("some words, some words");
  ByteVector sound(100);
  // Byte 0 stays 0 for an empty prefix, so compress has 99 bytes to fill. Afterwards size is the
  // length of the stream, which lies in bytes 1 to size; the zeros behind it must be ignored.
  uLongf size = sound.size() - 1;
  ASSERT_EQ(compress(&sound[1], &size, text.data(), text.size()), Z_OK);
  // Ends one byte short of the stream, while flipped spoils that same byte, the last of the
  // Adler-32 checksum.
  const ByteVector cut(sound.begin(), sound.begin() + size);
  ByteVector flipped = sound;
  flipped[size] ^= 1;

  const ByteVector file = FileWith({{"prVa", sound}, {"prVa", cut}, {"prVa", flipped}});
  const Decoding decoding(file, Listing(5));
  for (const uint32_t corrupt : {1, 2}) {
    EXPECT_EQ(CodeOf([&] { Portions(decoding, corrupt); }), eQUORErrorReadFailed);
    // The damage stays with its own chunk. In the second round this body has been read to its end
    // before, and must start from the front again.
    EXPECT_EQ(BodyThroughBuffer(decoding, 0, 4), text);
  }
}

TEST(PngPrivateChunks, TheEncoderRefusesWhatItCannotWrite) {
  PngEncoding encoding;
  const ByteVector data = BytesOf("abc");
  // The prefix cannot be longer than the data: 4 is refused for 3 bytes, while the round trip
  // above takes 3 of 3.
  EXPECT_EQ(AddChunk(encoding, "prVa", 4, 6, data), eQUORErrorInvalidArgument);
  EXPECT_EQ(AddChunk(encoding, "prVa", 0, 10, data), eQUORErrorInvalidArgument);
  EXPECT_EQ(AddChunk(encoding, "p", 0, 6, data), eQUORErrorInvalidArgument);
  encoding.DescribeColors(kImage);
  Check(QUOREncoderWriteHeader(encoding));
  // These arguments are valid; only the header already written makes the call fail.
  EXPECT_EQ(AddChunk(encoding, "prVa", 0, 6, data), eQUORErrorInvalidState);
}

}  // namespace
}  // namespace QUOR::Test
