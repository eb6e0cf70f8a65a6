#pragma once

#include "jpeg/decode/frame.h"
#include "jpeg/decode/stream_reader.h"
#include "jpeg/decode/warnings.h"

namespace GXJPEG::Impl::inline Decoding {

// Walks a stream from scan to scan, and keeps what the segments on the way say.
class MarkerParser {
 public:
  MarkerParser(JPEGStreamReader& stream, Warnings& warnings)
      : stream_(stream), warnings_(warnings) {}

  // Takes the DQT and DHT segments of another stream.
  void ReadTables(JPEGStreamReader source);
  void SetMarkerCallbacks(const GXJPEGMarkerCallbacks& callbacks) { callbacks_ = callbacks; }

  void ReadToFrame();
  // Both leave the stream at the scan's entropy-coded data.
  void ReadToFirstScan();
  // False if the image ends first.
  bool ReadToNextScan();

  const Header& Current() const { return header_; }

 private:
  enum class Step { kContinue, kAtFrame, kAtScan, kAtEnd };

  Step ReadOn();
  Step HandleMarker(uint8_t marker);
  Step HandleSegment(uint8_t marker, ByteView segment);
  void BeginFrame(ByteView segment, GXJPEGFrameType type);
  void CheckValueBits() const;
  void BeginScan(ByteView segment);
  void HandleApplicationSegment(uint8_t marker, ByteView segment);
  void TakeTransformFromNames();

  JPEGStreamReader& stream_;
  Warnings& warnings_;
  GXJPEGMarkerCallbacks callbacks_ = {};
  Header header_;
  uint32_t scanCount_ = 0;
  bool hasJfif_ = false;
};

}  // namespace GXJPEG::Impl::inline Decoding
