#pragma once

#include <atomic>

#include "base/owned.h"
#include "core/input_stream.h"
#include "formats/jpeg/engine.h"

namespace QUOR::Impl {

// An engine decoder whose header has been read. It hides the engine's way of counting some reduced
// images in full-size units: sizes, rows and strides here are those delivered.
class JpegEngineDecoder {
 public:
  struct Settings {
    JpegScale scale = JpegScale::Full();
    bool wantsCoefficients = false;
    // Goes on past damaged data. Otherwise the first damage ends the decode, and so does a cut,
    // except in a later scan of a progressive frame.
    bool toleratesDamage = false;
  };

  // The marker callbacks, which may be null, are called only here.
  JpegEngineDecoder(InputStream& stream, Settings settings, const GXJPEGMarkerCallbacks* markers);
  // Works on the calling thread alone. `tables`, unless empty, is a stream of DQT and DHT segments
  // that is read first. The data must outlive the object.
  JpegEngineDecoder(ByteView data, ByteView tables, JpegScale scale);
  JpegEngineDecoder(const JpegEngineDecoder&) = delete;
  JpegEngineDecoder& operator=(const JpegEngineDecoder&) = delete;

  const GXJPEGImageDescription& Description() const { return description_; }
  const JpegTableBlock& Tables() const { return tables_; }
  QUORDimension Size() const {
    return {scale_.FromEntryUnits(description_.width), scale_.FromEntryUnits(description_.height)};
  }
  QUORDimension McuSize() const { return JpegMcuSize(tables_.quantization); }
  uint8_t Precision() const;
  bool CanDecodeDirect() const;
  void SetColorFormat(GXJPEGColorFormat format);

  // The whole image at once.
  void Decode(GXJPEGColorFormat format, const GXJPEGPlaneDescriptor& planes);

  // Of every band but the last.
  uint32_t BandRows() const { return scale_.FromEntryUnits(bandRows_); }
  // The fewest rows that DecodeRows takes but at the end: a band, or an MCU row where one band is
  // the whole image, so that a caller need not hold all of it.
  uint32_t BatchRows() const;
  // A whole number of BatchRows, or the rest of the image. The engine goes on past data that ends
  // in the last MCU row of a sequential frame, with what was not read cleared; that fails here too,
  // as does any damage unless it is tolerated.
  GXJPEGError DecodeRows(const GXJPEGPlaneDescriptor& planes, uint32_t rowCount);
  uint32_t FinishedRows() const { return scale_.FromEntryUnits(NextBand().top); }

 private:
  explicit JpegEngineDecoder(JpegScale scale);

  static bool StreamRead(void* self, uint8_t* buffer, uint32_t count, uint32_t* got);
  static bool HearWarning(void* self, int32_t code, const void* state);
  void SetOptions(GXThreading::WorkerKind workers, bool wantsCoefficients);
  GXJPEGError ReadHeader(const GXJPEGMarkerCallbacks* markers);
  GXJPEGPlaneDescriptor InEntryUnits(GXJPEGPlaneDescriptor planes) const;
  GXJPEGBandRectangle NextBand() const;

  InputStream* stream_ = nullptr;
  DeferredError streamError_;
  bool toleratesDamage_ = true;
  std::atomic<bool> heardFailure_ = false;  // Tasks of the engine may tell it.
  const JpegScale scale_;
  Owned<GXJPEGDecoder, GXJPEGDecoderDestroy> engine_;
  GXJPEGImageDescription description_ = {};
  JpegTableBlock tables_ = {};
  uint32_t bandRows_ = 0;
};

}  // namespace QUOR::Impl
