#pragma once

#include <webp/demux.h>

#include "base/owned.h"
#include "core/input_stream.h"
#include "imaging/frame_compositor.h"
#include "quor/webp.h"

namespace QUOR::Impl {

constexpr char kWebPPrivateChunk[] = "LCVX";

struct WebPFrame {
  FrameArea area;
  ByteView bitstream;
  int duration;  // In milliseconds.
  bool hasAlpha;
  bool blends;
  bool disposes;  // Its area turns transparent before the next frame.
};

// A whole file in memory, taken apart into chunks. Every view points into its bytes.
class WebPContainer {
 public:
  explicit WebPContainer(InputStream& stream);

  ByteView File() const { return file_; }
  QUORDimension CanvasSize() const {
    return {Get(WEBP_FF_CANVAS_WIDTH), Get(WEBP_FF_CANVAS_HEIGHT)};
  }
  uint32_t FrameCount() const { return Get(WEBP_FF_FRAME_COUNT); }
  uint32_t LoopCount() const { return Get(WEBP_FF_LOOP_COUNT); }
  bool Has(WebPFeatureFlags feature) const { return (Get(WEBP_FF_FORMAT_FLAGS) & feature) != 0; }
  QUORWebPBitstream Bitstream() const;

  // The first chunk of that name, or nothing.
  ByteView Chunk(const char* name) const;
  // Counted from 0.
  WebPFrame Frame(uint32_t index) const;

 private:
  uint32_t Get(WebPFormatFeature feature) const { return WebPDemuxGetI(demuxer_.get(), feature); }

  const Bytes file_;
  Owned<WebPDemuxer, WebPDemuxDelete> demuxer_;
};

}  // namespace QUOR::Impl
