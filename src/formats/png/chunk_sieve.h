#pragma once

#include "formats/png/private_chunks.h"

namespace QUOR::Impl {

// Stands between the stream and libpng, and lets through only the chunks that bear on the image.
// libpng would allocate whatever length any other chunk claims, inflate texts that nobody asks for,
// and drop private chunks above a size. Those and EXIF are taken out here, and the rest skipped.
class ChunkSieve {
 public:
  ChunkSieve(InputStream& stream, const DecodeOptions& options)
      : stream_(stream), privateChunks_(stream, options) {}

  // The header of the next chunk for libpng, with the stream at its data.
  ChunkHeader NextHeader();

  // With the stream at the first image data, steps over it in search of EXIF and comes back.
  // Answers false if the file breaks off there, and throws if it does in a later chunk.
  bool FindTrailingExif();

  ByteView Exif() const { return exif_; }
  PrivateChunkReader& PrivateChunks() { return privateChunks_; }

 private:
  // Answers false if the chunk is libpng's.
  bool Consume(const ChunkHeader& chunk);
  void CopyEXIF(const ChunkHeader& chunk);
  void Skip(uint64_t count);
  bool WalkToExif();

  InputStream& stream_;
  PrivateChunkReader privateChunks_;
  Bytes exif_;
  std::optional<ChunkHeader> firstImageData_;
};

}  // namespace QUOR::Impl
