#pragma once

// A decoder of the engine itself, over a file in memory.

#include "base/owned.h"
#include "jpeg/gxjpeg.h"
#include "support/jpeg_files.h"

namespace QUOR::Test {

struct EngineSettings {
  GXJPEGDecodeParameters parameters = {1, 1};
  GXJPEGDecodeMode mode = eGXJPEGDecodePixels;
  bool strict = false;
  const GXJPEGWarningCallback* warnings = nullptr;
  GXJPEGColorFormat format = eGXJPEGColorAutomatic;
  GXJPEGUpsamplingFilter filter = eGXJPEGUpsampleReplicate;
  uint32_t threadCount = 4;
  bool simd = true;
  bool alternate = false;
  bool parallelHuffman = true;
  bool inPlace = false;
  GXThreading::WorkerKind workers = GXThreading::WorkerKind::kPool;
};

// Reads from the span that it is given, which shrinks.
GXJPEGInputCallbacks ReadFrom(ByteSpan& rest);

GXJPEGPlaneDescriptor PlanesOf(Image& image, uint32_t firstRow = 0);

// Whatever fails throws its GXJPEGError.
class EngineDecoding {
 public:
  explicit EngineDecoding(ByteSpan file, const EngineSettings& settings = {});
  EngineDecoding(const EngineDecoding&) = delete;

  operator GXJPEGDecoder*() const { return decoder_.get(); }

  GXJPEGBandRectangle NextBand() const;
  // Of the size and channels that the settings ask for, and filled with a pattern.
  Image Allocate() const;
  Image Decode() const;
  Image DecodeInBands() const;

 private:
  ByteSpan rest_;
  EngineSettings settings_;
  Impl::Owned<GXJPEGDecoder, GXJPEGDecoderDestroy> decoder_;
  GXJPEGImageDescription description_ = {};
};

inline Image EngineDecode(ByteSpan file, const EngineSettings& settings = {}) {
  return EngineDecoding(file, settings).Decode();
}

GXJPEGError StatusOf(ByteSpan file, const EngineSettings& settings = {});

}  // namespace QUOR::Test
