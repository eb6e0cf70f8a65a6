// Which decoder a file gets, by its first bytes or by name.

#include <gtest/gtest.h>

#include "base/byte_reader.h"
#include "instances.h"
#include "support/avif_files.h"
#include "support/bitmap_files.h"
#include "support/giflib.h"
#include "support/heif_files.h"
#include "support/icns_files.h"
#include "support/libjpeg_judge.h"
#include "support/libpng_judge.h"
#include "support/libtiff_judge.h"
#include "support/lmc_files.h"
#include "support/webp_files.h"

namespace QUOR::Test {
namespace {

using namespace std::string_view_literals;
using Impl::AsBytes;

// The code of a creation, and the format that the decoder reports if there is one.
using Outcome = std::pair<QUORError, std::optional<uint32_t>>;
constexpr Outcome kUnrecognised = {eQUORErrorUnsupportedFormat, std::nullopt};
// Creation can report success and still leave a null decoder, so the pointer has to be looked at
// as well as the code.
constexpr Outcome kNoDecoder = {eQUORErrorNone, std::nullopt};

// Runs one creation over a file in memory and reduces it to a pair that can be compared. The
// pointer starts out non-null so that a creation which left it untouched could not pass for one
// that made no decoder.
template <class Create>
Outcome TryDecoder(ByteSpan file, Create create) {
  MemoryStream host(file);
  const auto stream = Make(QUORLibCreateInputStreamUncached, QUORLibDestroyInputStream, &host,
                           MemoryStream::InputCallbacks());
  const auto options = Make(QUORLibCreateDecodeOptions, QUORLibDestroyDecodeOptions);
  auto* decoder = reinterpret_cast<Decoder*>(&host);  // It must be overwritten.
  const QUORError code = create(stream.get(), options.get(), &decoder);
  if (decoder == nullptr) return {code, std::nullopt};
  uint32_t format = 0;
  // The temporary handle destroys the decoder at the end of this statement, after the format is
  // copied out and while the stream and the options still exist.
  Check(QUORDecoderGetFormatType(Handle<Decoder>(decoder, QUORLibDestroyDecoder).get(), &format));
  return {code, format};
}

// Leaves the choice to the bytes. What InstanceOf returns lives until TryDecoder is done, as it
// belongs to the same full expression. A count lets a test claim another length than that of the
// list.
Outcome Sniff(ByteSpan file, const Formats& formats = {}, std::optional<uint32_t> count = {}) {
  return TryDecoder(file, std::bind_front(QUORLibCreateDecoder, InstanceOf(formats, count).get()));
}

Outcome Open(ByteSpan file, QUORFormatType format) {
  return TryDecoder(file, [&](InputStream* stream, DecodeOptions* options, Decoder** decoder) {
    return QUORLibCreateDecoderForFormatType(Library(), stream, options, format, decoder);
  });
}

struct Specimen {
  QUORFormatCode listed;
  QUORFormatCode reported;
  ByteVector file;
};

// A file for each signature.
std::vector<Specimen> Specimens() {
  const QUORDimension size(16, 16);
  const Image rgb = SmoothImage(size, 3);
  const ByteVector icon = BuildIconBitmap(NoiseDib(size, 24), NoiseIconMask(size));
  ByteVector gif = WriteWithGiflib({size, MakeGifPalette(256), {{NoiseImage(size, 1)}}});
  // Index 4 holds the digit that tells GIF87a from GIF89a. The lambda returns a copy, so the
  // second call does not alter the file made by the first.
  const auto gifOfVersion = [&](char digit) { return gif[4] = digit, gif; };
  return {{eQUORFormatJPEG, eQUORFormatJPEG, Libjpeg::Write({16, 16, 3, rgb.bytes}, {})},
          {eQUORFormatPNG, eQUORFormatPNG, WriteWithLibpng(rgb)},
          {eQUORFormatBMP, eQUORFormatBMP, BuildBmp(NoiseDib(size, 24))},
          {eQUORFormatICNS, eQUORFormatICNS, SampleIcnsFiles().front()},
          {eQUORFormatICON, eQUORFormatICO, BuildIcon({icon})},
          {eQUORFormatICON, eQUORFormatCUR, BuildIcon({icon}, /*cursor=*/true)},
          {eQUORFormatLMC, eQUORFormatLMC, BuildLmc({.composite = rgb})},
          {eQUORFormatGIF, eQUORFormatGIF, gifOfVersion('7')},
          {eQUORFormatGIF, eQUORFormatGIF, gifOfVersion('9')},
          {eQUORFormatTIFF, eQUORFormatTIFF, Libtiff::Write({rgb}, Libtiff::ByteOrder::kLittle)},
          {eQUORFormatTIFF, eQUORFormatTIFF, Libtiff::Write({rgb}, Libtiff::ByteOrder::kBig)},
          {eQUORFormatWEBP, eQUORFormatWEBP, MakeWebP(rgb, /*lossless=*/true)},
          {eQUORFormatHEIF, eQUORFormatHEIF, MakeHEIF(SmoothImage({64, 64}, 3))},
          {eQUORFormatAVIF, eQUORFormatAVIF, MakeAVIF(rgb)}};
}

TEST(Sniffing, FindsEachFormatIfAndOnlyIfItIsListed) {
  const std::vector<Specimen> specimens = Specimens();
  for (const Specimen& specimen : specimens) {
    SCOPED_TRACE(&specimen - specimens.data());
    const Outcome found = {eQUORErrorNone, specimen.reported};
    EXPECT_EQ(Sniff(specimen.file), found);
    EXPECT_EQ(Sniff(specimen.file, Formats(1, specimen.listed)), found);
    EXPECT_EQ(Open(specimen.file, specimen.listed), found);

    // Filtering by the listed code drops both icon entries together, since they share one. For the
    // JPEG file 13 codes remain, with ICON, GIF and TIFF twice each.
    Formats others;
    for (const Specimen& other : specimens) {
      if (other.listed != specimen.listed) others.emplace_back(other.listed);
    }
    EXPECT_EQ(Sniff(specimen.file, others), kUnrecognised);
  }
}

// By name, ICO and CUR both open a cursor, and the decoder reports what the file is, not the code
// asked for. In a list ICO finds it too.
TEST(Sniffing, TakesTheIconCodesForOneFormat) {
  const ByteVector cursor =
      BuildIcon({BuildIconBitmap(NoiseDib({4, 4}, 24), NoiseIconMask({4, 4}))}, /*cursor=*/true);
  const Outcome found = {eQUORErrorNone, eQUORFormatCUR};
  EXPECT_EQ(Sniff(cursor, {eQUORFormatICO}), found);
  EXPECT_EQ(Open(cursor, eQUORFormatICO), found);
  EXPECT_EQ(Open(cursor, eQUORFormatCUR), found);
  EXPECT_EQ(Sniff(cursor, {eQUORFormatCUR}), kNoDecoder) << "in a list it names nothing";
}

// Without sniffing, the code comes from the decoder asked for, and these differ: BMP and LMC
// report a bad signature, ICO and ICNS a bad header, PNG a plain failure.
TEST(Sniffing, LeavesTheSignatureToADecoderAskedForByName) {
  const std::pair<QUORFormatCode, QUORError> cases[] = {
      {eQUORFormatPNG, eQUORErrorFailed},
      {eQUORFormatBMP, eQUORErrorInvalidBmpSignature},
      {eQUORFormatICO, eQUORErrorInvalidHeader},
      {eQUORFormatICNS, eQUORErrorInvalidHeader},
      {eQUORFormatLMC, eQUORErrorInvalidLmcSignature}};
  for (const auto& [format, code] : cases) {
    EXPECT_EQ(Open(AsBytes("Bare words, and no image among them"), format).first, code);
  }
}

// The bytes are a full JPEG signature, so the lack of a decoder comes from the list, its count or
// the name asked for. Even a listed JPEG is not found when the count is 0x80000001.
TEST(Sniffing, MakesNoDecoderWithoutAFormatThatIsRead) {
  const ByteSpan file = AsBytes("\xFF\xD8\xFF");
  EXPECT_EQ(Sniff(file, {eQUORFormatPDF}), kNoDecoder);
  EXPECT_EQ(Sniff(file, {eQUORFormatJPEG}, 0x80000001), kNoDecoder);
  EXPECT_EQ(Open(file, eQUORFormatRAW), kNoDecoder);
  EXPECT_EQ(Open(file, eQUORFormatJP2K), kNoDecoder);
}

TEST(Sniffing, NeedsAWholeSignatureAndNoMore) {
  for (const std::string_view head :
       {"\xFF\xD8\xFF"sv, "BM"sv, "GIF87a"sv, "\x89PNG\r\n\x1A\n"sv}) {
    // A bare signature is recognised, and creation then fails for lack of further data, hence an
    // error other than the unrecognised one.
    const Outcome own = Sniff(AsBytes(head));
    EXPECT_NE(own, kUnrecognised) << head;
    EXPECT_NE(own.first, eQUORErrorNone) << head;
    EXPECT_EQ(Sniff(AsBytes(head.substr(0, head.size() - 1))), kUnrecognised) << head;
  }
  EXPECT_EQ(Sniff({}), kUnrecognised);
  // Classic TIFF has 42, an asterisk, after the byte order, and the plus sign is 43. The view
  // literal keeps the zeros that follow.
  EXPECT_EQ(Sniff(AsBytes("II+\0\x08\0\0\0"sv)), kUnrecognised) << "BigTIFF";
}

// Nothing follows these boxes, and the two decoders have different codes for that.
TEST(Sniffing, GivesAFileWithTheBrandsOfBothToTheFormatListedLast) {
  const ByteSpan both = AsBytes("\0\0\0\030ftypmif1\0\0\0\0miafmif1"sv);
  const Outcome asAvif = Open(both, eQUORFormatAVIF);
  const Outcome asHeif = Open(both, eQUORFormatHEIF);
  // Were the two outcomes equal, the comparisons below could not tell which decoder was chosen.
  ASSERT_NE(asAvif, asHeif);
  EXPECT_EQ(Sniff(both), asAvif);
  EXPECT_EQ(Sniff(both, {eQUORFormatHEIF, eQUORFormatAVIF}), asAvif);
  EXPECT_EQ(Sniff(both, {eQUORFormatAVIF, eQUORFormatHEIF}), asHeif);
  EXPECT_EQ(Sniff(AsBytes("\0\0\0\030ftypmif1\0\0\0\0mif1heic"sv)), asHeif);
  EXPECT_EQ(Sniff(AsBytes("\0\0\0\030ftypisom\0\0\0\0mif1miaf"sv)), kUnrecognised);
}

// A box of 256 or 512 bytes begins with the signature of an icon or a cursor.
TEST(Sniffing, TakesAFileTypeBoxBeforeAnIcon) {
  for (const std::string_view size : {"\0\0\1\0"sv, "\0\0\2\0"sv}) {
    // The header takes 16 bytes and 60 brands fill the rest of the 256, so the box that claims 512
    // is cut short and must still be taken for AVIF.
    std::string box = std::string(size) + "ftypavif" + std::string(4, '\0');
    while (box.size() < 256) box += "miaf";
    EXPECT_EQ(Sniff(AsBytes(box)), Open(AsBytes(box), eQUORFormatAVIF));
    EXPECT_NE(Sniff(AsBytes(box)), Open(AsBytes(box), eQUORFormatICON));
  }
}

}  // namespace
}  // namespace QUOR::Test
