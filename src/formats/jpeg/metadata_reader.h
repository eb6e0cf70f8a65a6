#pragma once

#include <optional>

#include "core/decoder.h"
#include "jpeg/gxjpeg.h"

namespace QUOR::Impl {

// What the application segments before the first scan carry.
struct JpegMetadata {
  Bytes icc;
  Bytes xmp;
  Bytes exif;
  Bytes iptc;
  std::optional<Resolution> resolution;
  bool isUntransformed = false;
};

// Takes application segments from the engine. Malformed ones are skipped.
class JpegMetadataReader {
 public:
  JpegMetadataReader() = default;
  JpegMetadataReader(const JpegMetadataReader&) = delete;
  JpegMetadataReader& operator=(const JpegMetadataReader&) = delete;

  GXJPEGMarkerCallbacks Callbacks();
  // Throws what went wrong in a callback.
  JpegMetadata Finish();

 private:
  struct IccChunk {
    uint8_t number;
    Bytes bytes;
  };

  void AllocateSavedMarker(GXJPEGSegmentRequest& request);
  void ParseSavedMarker(uint8_t index, ByteView segment);
  void ParseDensity(ByteView segment);
  void ParseResources(ByteView blocks);
  void ParseResource(uint16_t id, ByteView data);

  JpegMetadata metadata_;
  Vector<IccChunk> iccChunks_;
  Bytes segment_;
  DeferredError error_;
};

}  // namespace QUOR::Impl
