#pragma once

// A private chunk's data is a length byte, a prefix of that length, and a zlib stream: its body.

#include <memory>
#include <optional>

#include "core/decode_options.h"
#include "core/encoder.h"
#include "core/input_stream.h"
#include "formats/png/chunk_header.h"

namespace QUOR::Impl {

struct PackedChunk {
  std::array<uint8_t, kChunkNameSize> name;
  Bytes data;
};

PackedChunk PackPrivateChunk(const PrivateChunk& chunk);

// Notes where the chunks lie that the host has listed, and inflates their bodies on request.
class PrivateChunkReader {
 public:
  struct Entry {
    std::array<uint8_t, kChunkNameSize + 1> name;
    Bytes prefix;
    uint64_t bodyPosition;
    uint32_t bodySize;
  };

  PrivateChunkReader(InputStream& stream, const DecodeOptions& options);
  ~PrivateChunkReader();

  bool IsListed(const ChunkHeader& chunk) const;
  void RequireRoom() const;
  // Reads the chunk's prefix from the stream, and answers with the size of the data left unread.
  uint32_t RecordPrivateChunk(const ChunkHeader& chunk);

  std::span<const Entry> Entries() const { return entries_; }

  // Both inflate the next portion of the body being read, or the first of body `index`, and answer
  // with nothing once after the last. The stream stays where it was.
  std::optional<uint32_t> InflateInto(uint32_t index, std::span<uint8_t> buffer);
  // The portion is the host's to free.
  std::optional<ByteView> InflateForHost(uint32_t index);

 private:
  class BodyReader;

  InputStream& stream_;
  ByteView names_;
  uint32_t portionSize_;
  Vector<Entry> entries_;
  std::unique_ptr<BodyReader> body_;
};

}  // namespace QUOR::Impl
