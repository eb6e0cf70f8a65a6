#include "formats/jpeg/metadata_writer.h"

#include <algorithm>
#include <cmath>

#include "base/byte_order.h"

namespace QUOR::Impl {
namespace {

using namespace JpegSegment;

// The signature, the id, an empty name and the size.
constexpr size_t kResourceHeaderBytes = 12;

// The low bits of the integer part. A number too large for one, or no number at all, gives 0.
template <class Unsigned>
Unsigned Truncate(double value) {
  return std::abs(value) < 0x1p63 ? static_cast<Unsigned>(static_cast<int64_t>(value)) : 0;
}

}  // namespace

void JpegMetadataWriter::WriteProfile(ByteView profile) const {
  constexpr size_t kChunkBytes = kGXJPEGMaxApplicationBytes - kIccIdentifier.size() - 2;
  const auto count =
      CheckedCast<uint8_t>(CeilDivide(profile.size(), kChunkBytes), eQUORErrorInvalidValue);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t numbers[] = {static_cast<uint8_t>(i + 1), count};
    const ByteView rest = profile.subspan(i * kChunkBytes);
    Write(kApp2, kIccIdentifier, {numbers, rest.first(std::min(rest.size(), kChunkBytes))});
  }
}

void JpegMetadataWriter::WriteXmp(ByteView packet) const { Write(kApp1, kXmpIdentifier, {packet}); }

void JpegMetadataWriter::WriteIptc(ByteView records) const {
  WriteResource(kIptcResource, records);
}

void JpegMetadataWriter::WriteExif(Index index, ByteView exif) const {
  Write(index, kExifIdentifier, {exif});
}

void JpegMetadataWriter::WriteJfif(QUORResolutionUnit unit, double x, double y) const {
  Require(unit == eQUORResolutionAspectRatio || unit == eQUORResolutionPerInch,
          eQUORErrorInvalidValue);
  // Version 1.02, whether the densities are per inch, the two of them, and no thumbnail.
  uint8_t fields[9] = {1, 2, unit == eQUORResolutionPerInch};
  StoreBE<uint16_t>(fields + 3, Truncate<uint16_t>(x));
  StoreBE<uint16_t>(fields + 5, Truncate<uint16_t>(y));
  Write(kApp0, kJfifIdentifier, {fields});
}

void JpegMetadataWriter::WriteResolutionResource(double x, double y) const {
  // For each axis a 16.16 number, and two units that both mean inches.
  uint8_t fields[] = {0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1};
  StoreBE<uint32_t>(fields, Truncate<uint32_t>(x * 65536));
  StoreBE<uint32_t>(fields + 8, Truncate<uint32_t>(y * 65536));
  WriteResource(kResolutionResource, fields);
}

void JpegMetadataWriter::WriteResource(Resource id, ByteView data) const {
  uint8_t header[kResourceHeaderBytes] = {};
  std::ranges::copy(kResourceSignature, header);
  StoreBE<uint16_t>(header + 4, id);
  StoreBE<uint32_t>(header + 8, static_cast<uint32_t>(data.size()));
  const uint8_t padding = 0;
  Write(kApp13, kResourcesIdentifier, {header, data, {&padding, data.size() % 2}});
}

void JpegMetadataWriter::Write(Index index, std::string_view identifier,
                               std::initializer_list<ByteView> pieces) const {
  Bytes segment(identifier.begin(), identifier.end());
  for (const ByteView piece : pieces) {
    Require(piece.size() <= kGXJPEGMaxApplicationBytes - segment.size(), eQUORErrorInvalidValue);
    segment.insert(segment.end(), piece.begin(), piece.end());
  }
  sink_({.data = segment.data(), .length = static_cast<uint16_t>(segment.size()), .index = index});
}

}  // namespace QUOR::Impl
