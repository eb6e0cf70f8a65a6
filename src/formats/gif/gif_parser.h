#pragma once

#include <optional>

#include "base/buffer.h"
#include "core/input_stream.h"
#include "formats/gif/gif_syntax.h"

namespace QUOR::Impl {

// All that is needed to decode and paint one image of the file.
struct GifFrame {
  QUORPoint origin;
  QUORDimension size;
  bool interlaced = false;
  uint32_t rootBits = Gif::kMinRootBits;
  Gif::Palette table;  // Its own, or else the global one.
  // A frame without a control extension reports that of the frame before.
  Gif::GraphicControl control;
  bool hasOwnControl = false;
  // The screen's, until a transparent index takes its place.
  uint8_t backgroundIndex = 0;
  // Whether any control extension up to this frame has named a transparent index.
  bool transparencySeen = false;
  // Where its sub-blocks start, from the signature. Absent in the empty frame that stands in for
  // the images of a file without any.
  std::optional<uint64_t> dataOffset;

  // Transparency is the frame's own: the extension before it names it, or nothing does.
  std::optional<uint8_t> TransparentIndex() const {
    if (!hasOwnControl || !control.hasTransparency) return std::nullopt;
    return control.transparentIndex;
  }
};

// Walks the blocks of a GIF stream from one image to the next.
class GifParser {
 public:
  // Reads up to the data of the first image.
  explicit GifParser(InputStream& stream);

  QUORDimension ScreenSize() const { return screenSize_; }
  uint32_t GlobalTableBits() const { return globalTable_.bits; }
  std::optional<uint16_t> LoopCount() const { return loopCount_; }
  ByteView IccProfile() const { return iccProfile_; }
  const GifFrame& Frame() const { return frame_; }

  // The next piece of the frame's data, valid until the next call; empty after the last.
  ByteView ReadSubBlock();
  // Skips what is left of the frame's data and reads up to that of the next. At the trailer it
  // answers false, and the frame stays.
  bool ParseBlocks();
  // Goes to the start of the data of a frame that Frame() has given.
  void Restart(const GifFrame& frame);

 private:
  ByteView Read(size_t count);
  void SkipSubBlocks();
  void ReadHeader();
  Gif::Palette ReadColorTable(uint8_t packed);
  void ReadExtension(GifFrame& frame);
  void ReadGraphicControl(GifFrame& frame);
  void ReadApplicationExtension();
  void ReadImageDescriptor(GifFrame& frame);
  void FitScreenToFirstFrame();

  InputStream& stream_;
  uint64_t offset_ = 0;
  std::optional<uint64_t> signaturePosition_;  // Asked of the stream only when it must seek.
  std::array<uint8_t, sizeof(Gif::Palette::colors)> scratch_;
  bool inSubBlocks_ = false;
  bool atTrailer_ = false;

  QUORDimension screenSize_;
  Gif::Palette globalTable_;
  std::optional<uint16_t> loopCount_;
  Bytes iccProfile_;
  GifFrame frame_;
};

}  // namespace QUOR::Impl
