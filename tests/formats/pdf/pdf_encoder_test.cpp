/*
 * Encodes small generated images as PDF in memory and judges them in three ways: against a
 * document spelled out byte by byte, through qpdf and poppler as other readers, and by the codes
 * of calls that have to be refused. Pdf describes the image on construction; Write then adds a
 * band of rows, and the band that completes the image also brings the trailer. Once the document
 * is complete, or its stream has failed, further writes give eQUORErrorInvalidState.
 */
#include <gmock/gmock.h>
#include <zlib.h>

#include <filesystem>

#include "support/encoding.h"
#include "support/files.h"
#include "support/libpng_judge.h"
#include "support/libtiff_judge.h"

namespace QUOR::Test {
namespace {

using testing::HasSubstr;

// The options handle is a temporary that lives until the base constructor has returned, so nothing
// may hold on to it afterwards. An image that Describe refuses makes the construction itself fail.
struct Pdf : Encoding {
  explicit Pdf(const Image& image, QUORColorSpace colorSpace = eQUORColorSpaceRGB,
               MemoryStream* file = nullptr)
      : Encoding(QUORLibCreateEncoderForPDF,
                 Make(QUORLibCreatePdfEncodeOptions, QUORLibDestroyPdfEncodeOptions).get(), file) {
    Describe(image, colorSpace);
  }

  QUORError TryWrite(const Image& image) const {
    return CodeOf([&] { Write(image); });
  }
  // Begin and end come from two calls, so File() has to hand out the same container both times and
  // not a copy.
  std::string Text() const { return {File().begin(), File().end()}; }
};

// The expected document is compared byte for byte, so level 3 has to yield the very stream that
// the encoder writes. compress2 takes the capacity in size and leaves the used length there, by
// which the string is cut.
std::string Deflated(const ByteVector& bytes) {
  uLong size = compressBound(bytes.size());
  std::string deflated(size, 0);
  compress2(reinterpret_cast<Bytef*>(deflated.data()), &size, bytes.data(), bytes.size(), 3);
  return deflated.substr(0, size);
}

// The high byte of every sample, which is all that poppler keeps of 16 bits.
std::vector<uint8_t> EightBitSamples(const Image& image) {
  std::vector<uint8_t> samples;
  for (uint32_t y = 0; y < image.size.height; ++y) {
    for (uint32_t x = 0; x < image.size.width; ++x) {
      for (uint32_t c = 0; c < image.componentCount; ++c) {
        // For 16 bits the shift is 8, so 0xABCD becomes 0xAB; for 8 bits it is 0.
        samples.push_back(static_cast<uint8_t>(image.At(x, y, c) >> (image.bitDepth - 8)));
      }
    }
  }
  return samples;
}

// What poppler finds in the document: CMYK comes out as TIFF, and the rest as PNG.
Image ExtractWithPoppler(const std::string& path, const TemporaryFolder& folder,
                         QUORColorSpace colorSpace) {
  const bool isCmyk = colorSpace == eQUORColorSpaceCMYK;
  const Path extracted = folder / (isCmyk ? "image-000.tif" : "image-000.png");
  EXPECT_TRUE(RunTool("pdfimages -all " + path + " " + (folder / "image").string()).succeeded);
  const ByteVector file = ReadFile(extracted);
  // Later rounds use the same names, so a file left behind could pass for the result of an
  // extraction that failed.
  std::filesystem::remove(extracted);
  return isCmyk ? Libtiff::Read(file).at(0).image : ReadWithLibpng(file);
}

TEST(PdfEncoder, WritesExactlyThisDocument) {
  const Image image = SmoothImage({640, 480}, 3);
  const std::string data = Deflated(image.bytes);
  // Ten digits with leading zeros: a size of 12345 gives 10000012345, and dropping the first digit
  // leaves 0000012345.
  const std::string length = std::to_string(10000000000 + data.size()).substr(1);
  std::string expected =
      "%PDF-1.3\r\n"
      "1 0 obj\r\n<</Pages 2 0 R/Type /Catalog>>endobj\r\n"
      "2 0 obj\r\n<</Count 1/Kids [3 0 R]/Type /Pages>>endobj\r\n"
      "3 0 obj\r\n<</ArtBox [0.0 0.0 640.0 480.0]/Contents 4 0 R/MediaBox [0.0 0.0 640.0 480.0]"
      "/Parent 2 0 R/Resources 5 0 R/Type /Page>>endobj\r\n"
      "4 0 obj\r\n<</Length 31>>stream\r\nq\n640 0 0 480 0 0 cm\n/Im0 Do\nQ\n"
      "\r\nendstream\nendobj\r\n"
      "5 0 obj\r\n<</ProcSet [/PDF /ImageC]/XObject 6 0 R>>endobj\r\n"
      "6 0 obj\r\n<</Im0 7 0 R>>endobj\r\n"
      "7 0 obj\r\n<</BitsPerComponent 8/ColorSpace /DeviceRGB/Filter /FlateDecode/Height 480";
  expected += "/Length " + length + "/Subtype /Image/Type /XObject/Width 640>>stream\r\n";
  expected += data + "\r\nendstream\nendobj\r\n";
  // startxref gives the position of the word xref, so the size is taken before the table is
  // appended. The table holds offsets of the same kind: object 1 begins at 10, right after the ten
  // bytes of the version line.
  const std::string xrefOffset = std::to_string(expected.size());
  expected +=
      "xref\r\n0 9\r\n0000000000 65535 f\r\n0000000010 00000 n\r\n0000000057 00000 n\r\n"
      "0000000111 00000 n\r\n0000000247 00000 n\r\n0000000329 00000 n\r\n0000000387 00000 n\r\n"
      "0000000418 00000 n\r\n0000000000 00000 f\r\n"
      "trailer\r\n<</Root 1 0 R/Size 9>>\r\nstartxref\r\n";
  expected += xrefOffset + "\r\n%%EOF\r\n";

  // Zero leaves the default band in place. 130 does not divide 480, so the writes take 130, 130,
  // 130 and 90 rows; 1000 exceeds the height and is cut to one write of 480.
  for (const uint32_t bandHeight : {0, 1, 130, 1000}) {
    const Pdf pdf(image);
    if (bandHeight != 0) Check(QUOREncoderSetTileInfo(pdf, {640, bandHeight}, {}, 0));
    const uint32_t step = bandHeight != 0 ? bandHeight : 480;
    for (uint32_t top = 0; top < 480; top += step) {
      pdf.Write(image.Cropped({0, top}, {640, std::min(step, 480 - top)}));
    }
    EXPECT_TRUE(pdf.Text() == expected) << bandHeight;
    EXPECT_EQ(pdf.TryWrite(image), eQUORErrorInvalidState);
  }
}

TEST(PdfEncoder, OtherReadersFindThePixelsOfEveryLayout) {
  const struct {
    QUORColorSpace colorSpace;
    std::vector<uint32_t> order;
    uint32_t samples, padding;
  } cases[] = {{eQUORColorSpaceGrey, {0}, 1, 3},
               {eQUORColorSpaceRGB, {0, 1, 2}, 4, 0},
               {eQUORColorSpaceRGB, {2, 0, 1}, 3, 0},
               {eQUORColorSpaceCMYK, {0, 1, 2, 3}, 4, 0}};
  const std::string xmp = "<packet/>";
  const TemporaryFolder folder;
  const std::string path = folder / "page.pdf";
  for (const auto& test : cases) {
    for (const uint32_t depth : {8, 16}) {
      SCOPED_TRACE(testing::Message() << &test - cases << " " << depth);
      Image image = NoiseImage({13, 9}, test.order.size(), depth);
      const Image laidOut = image.Rearranged(test.order, test.samples, test.padding);
      const Pdf pdf(laidOut, test.colorSpace);
      Check(QUOREncoderSetXMPData(pdf, reinterpret_cast<const uint8_t*>(xmp.data()), xmp.size()));
      pdf.Write(laidOut);
      EXPECT_THAT(pdf.Text(), HasSubstr("<</Metadata 2 0 R/Pages 3 0 R/Type /Catalog>>endobj\r\n"
                                        "2 0 obj\r\n<</Length " +
                                        std::to_string(xmp.size()) +
                                        "/Subtype /XML/Type /Metadata>>stream\r\n" + xmp));
      // 16 bits a component need version 1.5.
      EXPECT_THAT(pdf.Text(), testing::StartsWith(depth == 16 ? "%PDF-1.5\r\n" : "%PDF-1.3\r\n"));
      WriteFile(path, pdf.File());
      const ToolResult check = RunTool("qpdf --check " + path);
      EXPECT_TRUE(check.succeeded) << check.output;

      // The document holds CMYK inverted, so the expected bytes are inverted too. Flipping whole
      // bytes also serves 16 bits, where 0x1234 becomes 0xEDCB.
      for (uint8_t& byte : image.bytes) byte ^= test.colorSpace == eQUORColorSpaceCMYK ? 0xFF : 0;
      // The image is object 8 here and not 7 as in WritesExactlyThisDocument, because the metadata
      // takes number 2 and moves the later objects up by one.
      EXPECT_EQ(RunTool("qpdf --show-object=8 --filtered-stream-data " + path).output,
                std::string(image.bytes.begin(), image.bytes.end()));
      EXPECT_EQ(EightBitSamples(ExtractWithPoppler(path, folder, test.colorSpace)),
                EightBitSamples(image));
    }
  }
}

// The offsets count from the document's first byte, wherever in its stream that is.
TEST(PdfEncoder, CountsFromWhereTheDocumentStarts) {
  const Image image = NoiseImage({13, 9}, 3);
  const Pdf alone(image);
  alone.Write(image);
  const std::string before = "what the stream held before\n";
  const TemporaryFolder folder;
  for (const bool cached : {false, true}) {
    MemoryStream file;
    file.cached = cached;
    file.written.assign(before.begin(), before.end());
    file.position = before.size();
    const Pdf pdf(image, eQUORColorSpaceRGB, &file);
    pdf.Write(image);

    // An assertion, as the iterators below would run past the end of a shorter file.
    ASSERT_GT(file.written.size(), before.size());
    EXPECT_EQ(std::string(file.written.begin(), file.written.begin() + before.size()), before);
    const ByteVector document(file.written.begin() + before.size(), file.written.end());
    EXPECT_EQ(document, alone.File());
    WriteFile(folder / "page.pdf", document);
    const ToolResult check = RunTool("qpdf --check " + (folder / "page.pdf").string());
    EXPECT_TRUE(check.succeeded) << check.output;
  }
}

TEST(PdfEncoder, RefusesBeforeItWritesAByte) {
  const Image image = NoiseImage({8, 8}, 3);
  const Pdf grey(image, eQUORColorSpaceGrey);
  EXPECT_EQ(grey.TryWrite(image), eQUORErrorFailed);
  EXPECT_EQ(CodeOf([&] { Pdf(image.Rearranged({1, 2, 3}, 4)); }), eQUORErrorInvalidArgument);
  EXPECT_EQ(CodeOf([&] { Pdf(image, eQUORColorSpaceLab); }), eQUORErrorUnsupportedColorSpace);

  const Pdf pdf(image);
  EXPECT_EQ(QUOREncoderSetTileInfo(pdf, {8, 8}, {}, 1), eQUORErrorNotSupported);
  // The setter takes a height of zero, and the refusal comes with the write. A good band is
  // restored after it, so that the colour space alone accounts for the last refusal.
  Check(QUOREncoderSetTileInfo(pdf, {8, 0}, {}, 0));
  EXPECT_EQ(pdf.TryWrite(image), eQUORErrorInvalidArgument);
  Check(QUOREncoderSetTileInfo(pdf, {8, 8}, {}, 0));
  Check(QUOREncoderSetColorSpace(pdf, eQUORColorSpaceCMYK));  // More than a pixel holds.
  EXPECT_EQ(pdf.TryWrite(image), eQUORErrorInvalidArgument);
  EXPECT_EQ(grey.Text() + pdf.Text(), "");
}

TEST(PdfEncoder, TheDefaultBandFollowsTheLastSize) {
  const Image image = NoiseImage({8, 8}, 3);
  // Described with two rows first and with eight afterwards. Had the default band stayed at two,
  // the write would take a quarter of the image and the trailer would not be there.
  const Pdf pdf(NoiseImage({8, 2}, 3));
  pdf.Describe(image);
  pdf.Write(image);
  EXPECT_THAT(pdf.Text(), testing::EndsWith("%%EOF\r\n"));
}

TEST(PdfEncoder, CannotContinueAChangedOrBrokenDocument) {
  const Image image = NoiseImage({8, 8}, 3);
  const Pdf changed(image);
  // The write takes the first four of eight rows, which leaves the document open when the size
  // changes.
  Check(QUOREncoderSetTileInfo(changed, {8, 4}, {}, 0));
  changed.Write(image);
  Check(QUOREncoderSetImageSize(changed, {8, 2}));
  EXPECT_EQ(changed.TryWrite(image), eQUORErrorInvalidState);

  MemoryStream file;
  // The very first seek fails. The stream's own code comes back from that write, and the second
  // attempt finds an encoder that cannot go on.
  file.seeks.failAt = 0;
  const Pdf broken(image, eQUORColorSpaceRGB, &file);
  EXPECT_EQ(broken.TryWrite(image), MemoryStream::kFailure);
  EXPECT_EQ(broken.TryWrite(image), eQUORErrorInvalidState);
}

}  // namespace
}  // namespace QUOR::Test
