#pragma once

#include "core/output_stream.h"
#include "formats/gif/gif_syntax.h"

namespace QUOR::Impl {

// Writes a GIF89a stream. The first frame's size and table are the screen's; every later frame
// brings a table of its own.
class GifWriter {
 public:
  static constexpr uint16_t kPlayOnce = 1;

  explicit GifWriter(OutputStream& stream) : stream_(stream) {}
  GifWriter(const GifWriter&) = delete;
  // Writes the trailer after a header, unless Finish has, and has nobody to tell if that fails.
  ~GifWriter();

  // It goes out with the first frame.
  void SetLoopCount(uint16_t count) { loopCount_ = count; }
  // An index outside the table, or a frame larger than the first, gives eQUORErrorInvalidArgument
  // before anything is written. Each frame reaches the host before this returns. Any other
  // failure leaves the file broken, and further frames repeat it.
  void WriteFrame(const PixelView& indices, const Gif::Palette& table,
                  const Gif::GraphicControl& control);
  // Writes the trailer and flushes the stream. Without a frame, or after Finish, there is no file
  // to finish: eQUORErrorInvalidState, as for a frame after it. A broken file repeats its failure.
  void Finish();

 private:
  void WriteHeader(QUORDimension size, const Gif::Palette& table);
  void WriteGraphicControl(const Gif::GraphicControl& control);
  void WriteImage(const PixelView& indices, const Gif::Palette& table);
  void WriteColorTable(const Gif::Palette& table);
  void WriteBytes(std::initializer_list<uint8_t> bytes) { stream_.Write(bytes); }
  void WriteSize(QUORDimension size);

  OutputStream& stream_;
  uint16_t loopCount_ = kPlayOnce;
  bool firstFrame_ = true;
  bool finished_ = false;
  QUORDimension screen_;
  QUORError failure_ = eQUORErrorNone;
};

}  // namespace QUOR::Impl
