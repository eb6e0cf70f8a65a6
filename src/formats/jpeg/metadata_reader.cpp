/*
 * Gathers an image's metadata from the application segments that the JPEG engine passes through a
 * pair of callbacks. For a segment of interest the first callback lends a buffer, and the second
 * looks at the bytes delivered there, recognises them by their leading identifier and copies out
 * what counts. Profile chunks are only collected on the way, since they may come out of order, and
 * Finish joins them. Errors inside a callback are held back until Finish, which therefore has to
 * come after the last segment.
 */
#include "formats/jpeg/metadata_reader.h"

#include <algorithm>
#include <cmath>

#include "base/byte_reader.h"
#include "formats/jpeg/segment_layout.h"

namespace QUOR::Impl {
namespace {

using namespace JpegSegment;
using GXJPEG::Impl::ColorTransform;
using GXJPEG::Impl::ParseColorTransform;

// The bytes after a header of `size` bytes that begins with the identifier.
std::optional<ByteView> After(ByteView segment, std::string_view identifier, size_t size) {
  // The header may be longer than the identifier, and its other bytes are skipped without a look.
  // The size is tested first, so subspan stays in range.
  if (segment.size() < size || !StartsWith(segment, identifier)) return std::nullopt;
  return segment.subspan(size);
}

// A name ends where the block's size begins, whose upper two bytes are zero in any segment.
size_t ResourceNameBytes(ByteView bytes) {
  // An empty name followed by a size gives length 0, raised to 1 and rounded up to 2. A name of 3
  // bytes with its padding gives 3, then 4. Without two zeros in a row the length is all that
  // remains, and the caller then stops.
  const size_t length = std::search_n(bytes.begin(), bytes.end(), 2, 0) - bytes.begin();
  return RoundUp(std::max<size_t>(length, 1), 2);
}

// In APP13 the identifier may be another program's, of as many characters and a 0. Elsewhere only
// ours counts.
std::optional<ByteView> ResourceBlocks(uint8_t index, ByteView segment) {
  const size_t size = kResourcesIdentifier.size();
  if (segment.size() < size) return std::nullopt;
  const ByteView identifier = segment.first(size);
  // The first 0 has to be the last of the 14 bytes: an earlier one means a shorter identifier, and
  // none at all a longer one.
  const bool isNamed = std::ranges::find(identifier, 0) == identifier.end() - 1;
  if (index == kApp13 ? !isNamed : !StartsWith(segment, kResourcesIdentifier)) return std::nullopt;
  return segment.subspan(size);
}

// Reads a 16.16 number and drops its fraction. Dividing by 65535 makes a fraction of all ones
// count as a whole, so 71 with 0xFFFF gives 72, while 300 with 0x8000 gives 300.
double WholeDots(const uint8_t* fixedPoint) {
  return std::trunc(LoadBE<uint16_t>(fixedPoint) + LoadBE<uint16_t>(fixedPoint + 2) / 65535.0);
}

}  // namespace

// The callbacks hold a bare pointer to this reader, so it must stay in place until the engine is
// done with them. Attempt keeps exceptions from passing through the engine's frames.
GXJPEGMarkerCallbacks JpegMetadataReader::Callbacks() {
  return {.context = this,
          .want =
              [](void* context, uint8_t, uint16_t, GXJPEGSegmentRequest* request) {
                auto& self = *static_cast<JpegMetadataReader*>(context);
                self.error_.Attempt([&] { self.AllocateSavedMarker(*request); });
              },
          .deliver =
              [](void* context, uint8_t index, uint32_t length, uint8_t* data, uint8_t) {
                auto& self = *static_cast<JpegMetadataReader*>(context);
                self.error_.Attempt([&] { self.ParseSavedMarker(index, {data, length}); });
              }};
}

JpegMetadata JpegMetadataReader::Finish() {
  error_.Rethrow();
  // With n chunks, numbers that are all within 1 to n and all different can only be a full
  // sequence. So 2, 1, 3 is sorted, while 1, 1, 2 or 0, 1 stays in order of arrival. The count
  // stored in the chunks plays no part.
  const auto isNumberedOnce = [&](const IccChunk& chunk) {
    return chunk.number >= 1 && chunk.number <= iccChunks_.size() &&
           std::ranges::count(iccChunks_, chunk.number, &IccChunk::number) == 1;
  };
  if (std::ranges::all_of(iccChunks_, isNumberedOnce)) {
    std::ranges::sort(iccChunks_, {}, &IccChunk::number);
  }
  for (const IccChunk& chunk : iccChunks_) {
    metadata_.icc.insert(metadata_.icc.end(), chunk.bytes.begin(), chunk.bytes.end());
  }
  // The metadata is moved out, so this is a call to make once.
  return std::move(metadata_);
}

// APP3 to APP12 and APP15 get no buffer. The others share one, which the next request overwrites,
// so the parser has to copy whatever it keeps.
void JpegMetadataReader::AllocateSavedMarker(GXJPEGSegmentRequest& request) {
  if (request.index > kApp2 && request.index != kApp13 && request.index != kApp14) {
    return;
  }
  segment_.resize(request.length);
  request.buffer = segment_.data();
}

// Apart from the density, the transform and the resources of other programs, it is the identifier
// that counts and not the marker.
void JpegMetadataReader::ParseSavedMarker(uint8_t index, ByteView segment) {
  if (index == kApp0) ParseDensity(segment);
  if (const auto chunk = After(segment, kIccIdentifier, kIccIdentifier.size() + 2)) {
    // The byte after the identifier is the chunk's number. After has made sure that it exists.
    iccChunks_.push_back({segment[kIccIdentifier.size()], CopyBytes(*chunk)});
  } else if (const auto packet = After(segment, kXmpIdentifier, kXmpIdentifier.size())) {
    // A later packet replaces an earlier one, but an empty one does not.
    if (!packet->empty()) metadata_.xmp = CopyBytes(*packet);
  } else if (const auto exif =
                 After(segment, kExifIdentifier.substr(0, 5), kExifIdentifier.size())) {
    metadata_.exif = CopyBytes(*exif);
  } else if (const auto blocks = ResourceBlocks(index, segment)) {
    ParseResources(*blocks);
  } else if (index == kApp14 && ParseColorTransform(segment) == ColorTransform::kNone) {
    metadata_.isUntransformed = true;
  }
}

void JpegMetadataReader::ParseDensity(ByteView segment) {
  constexpr QUORResolutionUnit kUnits[] = {eQUORResolutionAspectRatio, eQUORResolutionPerInch,
                                           eQUORResolutionPerCentimetre};
  // The identifier takes 5 bytes and the version 2. The unit and two 16-bit densities follow,
  // hence the 5 bytes required below.
  constexpr size_t kUnitOffset = 7;
  const std::optional<ByteView> fields = After(segment, kJfifIdentifier.substr(0, 4), kUnitOffset);
  if (metadata_.resolution || !fields || fields->size() < 5) return;
  ByteReader in(*fields);
  const uint8_t unit = in.U8();
  const double x = in.U16BE();
  const double y = in.U16BE();
  // A unit above 2 leaves the resolution unset, so that a resource block may still supply it.
  if (unit < std::size(kUnits)) metadata_.resolution = Resolution{kUnits[unit], x, y};
}

void JpegMetadataReader::ParseResources(ByteView blocks) {
  // Every block is signed as the first one is.
  const ByteView signature = blocks.first(std::min(kResourceSignature.size(), blocks.size()));
  ByteReader in(blocks);
  // With fewer than four bytes the signature is all there is, and asking for two more ends the
  // walk at once.
  while (in.Remaining() >= signature.size() + 2 &&
         std::ranges::equal(in.Rest().first(signature.size()), signature)) {
    in.Skip(signature.size());
    const uint16_t id = in.U16BE();
    const size_t nameBytes = ResourceNameBytes(in.Rest());
    if (in.Remaining() <= nameBytes + 4) return;
    in.Skip(nameBytes);
    const uint32_t size = in.U32BE();
    // A size above INT32_MAX fails the whole read by way of Finish. One that merely runs past the
    // segment ends the walk and keeps the blocks already parsed.
    Require(size <= INT32_MAX, eQUORErrorReadFailed);
    if (in.Remaining() < size) return;
    ParseResource(id, in.Take(size));
    // Data of odd length is followed by a padding byte, which the last block may lack.
    in.Skip(std::min<size_t>(size % 2, in.Remaining()));
  }
}

void JpegMetadataReader::ParseResource(uint16_t id, ByteView data) {
  constexpr size_t kVerticalOffset = 8;
  if (id == kIptcResource) metadata_.iptc = CopyBytes(data);
  // The first resolution found wins, whether from here or from the density fields. The vertical
  // number ends at byte 12, and the units beside the numbers are not consulted.
  if (id == kResolutionResource && data.size() >= kVerticalOffset + 4 && !metadata_.resolution) {
    metadata_.resolution =
        Resolution{eQUORResolutionPerInch, WholeDots(&data[0]), WholeDots(&data[kVerticalOffset])};
  }
}

}  // namespace QUOR::Impl
