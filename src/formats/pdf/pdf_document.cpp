/*
 * Writes a one-page PDF around an image whose compressed data arrives piece by piece. Begin writes
 * everything up to the image's data, Write then takes that data, and Finish closes the stream,
 * adds the cross-reference table and trailer, and goes back to fill in the length. The calls must
 * come in that order. Write keeps the running offset from which the table and the length are made.
 */
#include "formats/pdf/pdf_document.h"

#include "base/byte_reader.h"

namespace QUOR::Impl {
namespace {

constexpr PdfObject kCatalog = {1};
constexpr uint64_t kMaxInteger = INT32_MAX;  // What a reader of PDF 1.3 must understand.

// Pads with zeros on the left: 1234 becomes 0000001234. The value must not have more than ten
// digits, or the count of zeros wraps around; offsets up to kMaxInteger fit.
std::string TenDigits(uint64_t value) {
  const std::string digits = std::to_string(value);
  return std::string(10 - digits.size(), '0') + digits;
}

// One pixel takes one unit of the page, so 640 by 480 pixels give [0.0 0.0 640.0 480.0].
PdfValue PageBox(QUORDimension size) {
  return PdfArrayObj({PdfNumericRealObj(0), PdfNumericRealObj(0),
                      PdfNumericRealObj(static_cast<float>(size.width)),
                      PdfNumericRealObj(static_cast<float>(size.height))});
}

// Stretches the unit square, which every image occupies, over the page.
std::string PageContent(QUORDimension size) {
  return "q\n" + std::to_string(size.width) + " 0 0 " + std::to_string(size.height) +
         " 0 0 cm\n/Im0 Do\nQ\n";
}

}  // namespace

void PdfDocument::Begin(const PdfImage& image, ByteView xmp) {
  Require(std::max(image.size.width, image.size.height) <= kMaxInteger, eQUORErrorLimitExceeded);
  // Numbers are given out in the order in which the objects are written below, because the
  // cross-reference table finds an object by its position. With XMP the image is object 8, without
  // it object 7. A new object needs its number and its write at the same place in both sequences.
  uint32_t last = kCatalog.number;
  const PdfStream metadata = {{xmp.empty() ? 0 : ++last}};
  const PdfObject pages = {++last};
  const PdfObject page = {++last};
  const PdfStream content = {{++last}};
  const PdfObject resources = {++last};
  const PdfObject imageNames = {++last};
  const PdfStream imageStream = {{++last}};

  if (stream_.HasGetPosition()) start_ = stream_.Tell();
  // 16 bits a component came with version 1.5.
  WriteText(image.bitDepth == 16 ? "%PDF-1.5\r\n" : "%PDF-1.3\r\n");
  PdfDict catalog = {{"/Type", PdfNameObj("/Catalog")}, {"/Pages", pages.MakeReference()}};
  if (!xmp.empty()) catalog.Add("/Metadata", metadata.MakeReference());
  WriteObject(kCatalog, catalog);
  if (!xmp.empty()) {
    WriteStreamObject(metadata,
                      {{"/Type", PdfNameObj("/Metadata")}, {"/Subtype", PdfNameObj("/XML")}}, xmp);
  }
  WriteObject(pages, {{"/Type", PdfNameObj("/Pages")},
                      {"/Count", PdfNumericIntegerObj(1)},
                      {"/Kids", PdfArrayObj({page.MakeReference()})}});
  WriteObject(page, {{"/Type", PdfNameObj("/Page")},
                     {"/Parent", pages.MakeReference()},
                     {"/Resources", resources.MakeReference()},
                     {"/MediaBox", PageBox(image.size)},
                     {"/ArtBox", PageBox(image.size)},
                     {"/Contents", content.MakeReference()}});
  WriteStreamObject(content, {}, AsBytes(PageContent(image.size)));
  WriteObject(resources, {{"/ProcSet", PdfArrayObj({PdfNameObj("/PDF"), PdfNameObj("/ImageC")})},
                          {"/XObject", imageNames.MakeReference()}});
  WriteObject(imageNames, {{"/Im0", imageStream.MakeReference()}});
  WriteImageHeader(imageStream, image);
}

void PdfDocument::Write(ByteView bytes) {
  // Checked before anything is written, so no recorded offset can outgrow the ten digits of a
  // table entry.
  Require(offset_ + bytes.size() <= kMaxInteger, eQUORErrorLimitExceeded);
  stream_.Write(bytes);
  offset_ += bytes.size();
}

void PdfDocument::Finish() {
  // Must be taken before the closing text moves offset_ on.
  const uint64_t imageLength = offset_ - imageDataOffset_;
  WriteText(PdfStream::Closing());
  const uint64_t xrefOffset = offset_;
  WriteXref();
  WriteTrailer(xrefOffset);

  // Overwrites the ten zeros that WriteImageHeader left. This goes to the stream directly, since
  // offset_ must not count bytes that replace others.
  stream_.Seek(static_cast<int64_t>(start_ + imageLengthOffset_), eQUORSeekFromStart);
  stream_.Write(AsBytes(TenDigits(imageLength)));
  stream_.Seek(0, eQUORSeekFromEnd);
}

void PdfDocument::WriteText(std::string_view text) { Write(AsBytes(text)); }

void PdfDocument::WriteObject(PdfObject object, const PdfDict& dictionary) {
  // The offset must be noted before the text is written, as it has to point at the object's
  // header.
  objectOffsets_.push_back(offset_);
  WriteText(object.ObjectHeader() + dictionary.Serialize() + PdfObject::ObjectFooter());
}

void PdfDocument::WriteStreamObject(PdfStream object, PdfDict dictionary, ByteView data) {
  dictionary.Add("/Length", PdfNumericIntegerObj(data.size()));
  objectOffsets_.push_back(offset_);
  WriteText(object.Opening(dictionary));
  Write(data);
  WriteText(PdfStream::Closing());
}

void PdfDocument::WriteImageHeader(PdfStream object, const PdfImage& image) {
  const std::string text =
      object.Opening({{"/Type", PdfNameObj("/XObject")},
                      {"/Subtype", PdfNameObj("/Image")},
                      {"/Length", PdfNameObj(TenDigits(0))},
                      {"/Width", PdfNumericIntegerObj(image.size.width)},
                      {"/Height", PdfNumericIntegerObj(image.size.height)},
                      {"/BitsPerComponent", PdfNumericIntegerObj(image.bitDepth)},
                      {"/ColorSpace", PdfNameObj(std::string(image.colorSpaceName))},
                      {"/Filter", PdfNameObj("/FlateDecode")}});
  objectOffsets_.push_back(offset_);
  // Dictionary keys are sorted, so only smaller keys such as /Height precede /Length. No number
  // there can contain ten zeros, as kMaxInteger has just ten digits, so the first match is the
  // placeholder.
  imageLengthOffset_ = offset_ + text.find(TenDigits(0));
  WriteText(text);
  imageDataOffset_ = offset_;
}

// The objects stand between two free entries.
uint64_t PdfDocument::XrefEntryCount() const { return objectOffsets_.size() + 2; }

void PdfDocument::WriteXref() {
  std::string table = "xref\r\n0 " + std::to_string(XrefEntryCount()) + "\r\n";
  table += "0000000000 65535 f\r\n";
  // Each entry must be exactly 20 bytes with its line end, as readers compute an entry's place
  // from its number. An object at offset 15 gives "0000000015 00000 n".
  for (const uint64_t offset : objectOffsets_) table += TenDigits(offset) + " 00000 n\r\n";
  table += "0000000000 00000 f\r\n";
  WriteText(table);
}

void PdfDocument::WriteTrailer(uint64_t xrefOffset) {
  const PdfDict trailer = {{"/Size", PdfNumericIntegerObj(XrefEntryCount())},
                           {"/Root", kCatalog.MakeReference()}};
  WriteText("trailer\r\n" + trailer.Serialize() + "\r\nstartxref\r\n" + std::to_string(xrefOffset) +
            "\r\n%%EOF\r\n");
}

}  // namespace QUOR::Impl
