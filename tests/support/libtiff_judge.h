#pragma once

// libtiff as the writer and the judge of TIFF files. When it reads, even a warning is thrown as a
// std::runtime_error.

#include <tiff.h>

#include <map>

#include "support/image.h"

namespace QUOR::Test::Libtiff {

struct Page {
  // The samples as stored, but RGB for JPEG data in YCbCr. Natural order, no filler or padding.
  Image image;
  uint16_t photometric = PHOTOMETRIC_RGB;
  uint16_t compression = COMPRESSION_NONE;
  QUORDimension tile = {};     // 0 x 0 for strips.
  uint32_t rowsPerStrip = 16;  // 0 leaves the field out.
  std::vector<uint16_t> extraSamples = {};
  bool separatePlanes = false;
  uint16_t predictor = PREDICTOR_NONE;
  QUORDimension subsampling = {1, 1};  // Of YCbCr.
  uint32_t subfileType = 0;
  std::map<uint32_t, ByteVector> blobs = {};  // By tag: ICC, XMP, IPTC and, when read, JPEGTables.

  // Only for writing.
  std::vector<uint16_t> colorMap = {};  // All reds, all greens, all blues.
  bool sharedJpegTables = true;
  int deflateLevel = 6;
  uint16_t fillOrder = FILLORDER_MSB2LSB;
  uint16_t sampleFormat = SAMPLEFORMAT_UINT;
  uint16_t orientation = ORIENTATION_TOPLEFT;
};

enum class ByteOrder { kLittle, kBig };

ByteVector Write(std::span<const Page> pages, ByteOrder order = ByteOrder::kLittle);
inline ByteVector Write(const Page& page, ByteOrder order = ByteOrder::kLittle) {
  return Write({&page, 1}, order);
}

std::vector<Page> Read(ByteSpan file);
// The first page into an image of its size and kind, as a benchmark wants it.
void ReadInto(ByteSpan file, Image& image);
// The first page through libtiff's RGBA interface, which associates alpha, as it is stored: asked
// for the page's own orientation, libtiff mirrors nothing. Warnings pass here.
Image ReadRgba(ByteSpan file);

// For damaging the first page of a little-endian file: where a strip or tile lies, and a new value
// for a field that has a single one.
std::span<uint8_t> StoredPiece(ByteVector& file, uint32_t index);
void OverwriteField(ByteVector& file, uint16_t tag, uint32_t value);
// The same page with its directory before the data, so that a cut leaves it whole.
ByteVector WithPiecesLast(ByteVector file);

}  // namespace QUOR::Test::Libtiff
