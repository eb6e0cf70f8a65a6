/*
 * Filters the chunks before the image data: the caller gets the headers of those meant for libpng,
 * while private chunks are recorded, EXIF is copied and others are skipped. From the first IDAT
 * on, NextHeader passes headers through unexamined. FindTrailingExif can then look beyond the
 * image data and return to where decoding starts.
 */
#include "formats/png/chunk_sieve.h"

#include <zlib.h>

#include "base/byte_reader.h"

namespace QUOR::Impl {
namespace {

// What libpng reads within bounds of its own.
bool IsForLibpng(const ChunkHeader& chunk) {
  return chunk.IsOneOf({"IHDR", "PLTE", "IDAT", "IEND", "tRNS", "bKGD", "pHYs", "iCCP", "sRGB",
                        "gAMA", "cHRM", "sBIT", "hIST", "oFFs", "tIME"});
}

bool IsStandardButUnused(const ChunkHeader& chunk) {
  return chunk.IsOneOf({"tEXt", "zTXt", "iTXt", "sPLT", "pCAL", "sCAL"});
}

uint32_t ChunkCrc(const ChunkHeader& chunk, ByteView data) {
  // A chunk's CRC covers its name and data but not its length; the second call continues from the
  // first.
  const uLong ofName = crc32_z(0, AsBytes(chunk.Name()).data(), kChunkNameSize);
  return static_cast<uint32_t>(crc32_z(ofName, data.data(), data.size()));
}

}  // namespace

ChunkHeader ChunkSieve::NextHeader() {
  ChunkHeader chunk;
  do {
    chunk.bytes = stream_.ReadArray<sizeof chunk.bytes>(eQUORErrorFailed);
  } while (!firstImageData_ && Consume(chunk));
  // Kept because WalkToExif starts with this chunk, whose header has already been read. It also
  // ends the filtering.
  if (!firstImageData_ && chunk.Name() == "IDAT") firstImageData_ = chunk;
  return chunk;
}

bool ChunkSieve::Consume(const ChunkHeader& chunk) {
  Require(chunk.IsWellFormed(), eQUORErrorFailed);
  if (privateChunks_.IsListed(chunk)) {
    const uint32_t unread = privateChunks_.RecordPrivateChunk(chunk);
    Skip(unread + kChunkCrcSize);
  } else if (IsForLibpng(chunk)) {
    return false;
  } else if (chunk.Name() == "eXIf") {
    CopyEXIF(chunk);
  } else {
    if (!IsStandardButUnused(chunk)) privateChunks_.RequireRoom();
    Skip(chunk.Length() + kChunkCrcSize);
  }
  return true;
}

// The first sound block counts. A damaged one is passed over, like any ancillary chunk.
void ChunkSieve::CopyEXIF(const ChunkHeader& chunk) {
  Bytes data = stream_.ReadUpTo(chunk.Length());
  // The claimed length is only believed if the stream really holds that many bytes.
  Require(data.size() == chunk.Length(), eQUORErrorFailed);
  const auto crc = stream_.ReadArray<kChunkCrcSize>(eQUORErrorFailed);
  if (exif_.empty() && (StartsWith(data, "II") || StartsWith(data, "MM")) &&
      LoadBE<uint32_t>(crc.data()) == ChunkCrc(chunk, data)) {
    exif_ = std::move(data);
  }
}

void ChunkSieve::Skip(uint64_t count) {
  if (stream_.HasSeek()) return Require(stream_.Skip(count), eQUORErrorFailed);

  std::array<uint8_t, 4096> discarded;
  while (count > 0) {
    // Without seeking, the bytes are read and dropped: 10000 go as 4096, 4096 and 1808.
    const uint64_t portion = std::min<uint64_t>(count, discarded.size());
    stream_.ReadExact(discarded.data(), portion, eQUORErrorFailed);
    count -= portion;
  }
}

bool ChunkSieve::FindTrailingExif() {
  // True here only means that no break was found, as nothing is searched.
  if (!exif_.empty() || !stream_.HasSeek() || !stream_.HasGetPosition()) return true;
  const uint64_t imageData = stream_.Tell();
  const bool whole = WalkToExif();
  Require(stream_.SeekTo(imageData), eQUORErrorFailed);
  return whole;
}

bool ChunkSieve::WalkToExif() {
  for (ChunkHeader chunk = firstImageData_.value(); chunk.Name() != "IEND" && exif_.empty();) {
    // Noted now, because reading the next header overwrites this one, and the kind of chunk just
    // passed decides whether a break is tolerated.
    const bool inImageData = chunk.Name() == "IDAT";
    if (chunk.Name() == "eXIf" && !privateChunks_.IsListed(chunk)) {
      CopyEXIF(chunk);
    } else {
      Skip(chunk.Length() + kChunkCrcSize);
    }
    const bool arrived = stream_.Read(chunk.bytes.data(), sizeof chunk.bytes) == sizeof chunk.bytes;
    if (!arrived || !chunk.IsWellFormed()) {
      Require(inImageData, eQUORErrorFailed);
      return false;
    }
  }
  return true;
}

}  // namespace QUOR::Impl
