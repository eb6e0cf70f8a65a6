#pragma once

#include "base/owned.h"
#include "core/input_stream.h"
#include "formats/jpeg/engine.h"

namespace QUOR::Impl {

// An engine decoder over a host's stream, whose header has been read. It hides the engine's way of
// counting a reduced image in full-size units: sizes, rows and strides here are those delivered.
class JpegEngineDecoder {
 public:
  static constexpr uint32_t kFullSize = 8;

  struct Settings {
    uint32_t eighths = kFullSize;  // The scale: 8, 6, 4, 2 or 1.
    bool wantsCoefficients = false;
  };

  // The marker callbacks, which may be null, are called only here.
  JpegEngineDecoder(InputStream& stream, Settings settings, const GXJPEGMarkerCallbacks* markers);
  JpegEngineDecoder(const JpegEngineDecoder&) = delete;
  JpegEngineDecoder& operator=(const JpegEngineDecoder&) = delete;

  const GXJPEGImageDescription& Description() const { return description_; }
  const JpegTableBlock& Tables() const { return tables_; }
  QUORDimension Size() const { return {Reduce(description_.width), Reduce(description_.height)}; }
  uint8_t Precision() const;
  bool CanDecodeDirect() const;
  void SetColorFormat(GXJPEGColorFormat format);

  // Of every band but the last.
  uint32_t BandRows() const { return Reduce(bandRows_); }
  // A whole number of bands, or the rest of the image.
  GXJPEGError DecodeRows(GXJPEGPlaneDescriptor planes, uint32_t rowCount);
  uint32_t FinishedRows() const { return Reduce(NextBand().top); }

 private:
  void Create(Settings settings);
  void SetOptions(Settings settings);
  GXJPEGBandRectangle NextBand() const;
  uint32_t Reduce(uint32_t length) const { return length * engineEighths_ / kFullSize; }

  InputStream& stream_;
  DeferredError streamError_;
  // What the engine's own figures are still to be scaled by; at an eighth it has done that itself.
  uint32_t engineEighths_;
  Owned<GXJPEGDecoder, GXJPEGDecoderDestroy> engine_;
  GXJPEGImageDescription description_ = {};
  JpegTableBlock tables_ = {};
  uint32_t bandRows_ = 0;
};

}  // namespace QUOR::Impl
