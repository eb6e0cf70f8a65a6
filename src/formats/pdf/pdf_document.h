#pragma once

#include <string_view>

#include "core/output_stream.h"
#include "formats/pdf/pdf_objects.h"

namespace QUOR::Impl {

struct PdfImage {
  bool operator==(const PdfImage&) const = default;

  QUORDimension size;
  uint32_t bitDepth = 8;
  std::string_view colorSpaceName;
};

// Writes a document of one page, which an image fills. The image is its last object, so its data
// can be written as it is made; its length is filled in at the end.
class PdfDocument {
 public:
  explicit PdfDocument(InputOutputStream& stream) : stream_(stream) {}

  // All that comes before the image's data.
  void Begin(const PdfImage& image, ByteView xmp);
  void Write(ByteView bytes);
  void Finish();

 private:
  void WriteText(std::string_view text);
  void WriteObject(PdfObject object, const PdfDict& dictionary);
  void WriteStreamObject(PdfStream object, PdfDict dictionary, ByteView data);
  void WriteImageHeader(PdfStream object, const PdfImage& image);
  void WriteXref();
  void WriteTrailer(uint64_t xrefOffset);
  uint64_t XrefEntryCount() const;

  InputOutputStream& stream_;
  // The document's offsets count from its first byte, which need not be the stream's. Without a
  // position callback it is taken for the stream's.
  uint64_t start_ = 0;
  uint64_t offset_ = 0;             // From the start.
  Vector<uint64_t> objectOffsets_;  // Objects are written in the order of their numbers.
  uint64_t imageLengthOffset_ = 0;
  uint64_t imageDataOffset_ = 0;
};

}  // namespace QUOR::Impl
