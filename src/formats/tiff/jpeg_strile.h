#pragma once

#include "formats/jpeg/engine_decoder.h"
#include "formats/tiff/image_info.h"
#include "formats/tiff/reduction.h"

namespace QUOR::Impl::Tiff {

// One JPEG-compressed strip or tile, decoded on the calling thread alone.
class JpegStrile {
 public:
  // Reads the tables, if there are any, and then the header. The bytes must outlive the object.
  JpegStrile(ByteView data, ByteView tables, Reduction reduction);

  bool CanDecodeDirect() const { return engine_.CanDecodeDirect(); }

  // Whether the frame covers `visible`, its reduced part of the image, and stays inside its strile.
  bool Fits(const TiffImageInfo& info, QUORDimension visible) const;
  QUORDimension DecodedSize() const { return engine_.Size(); }
  // Writes the samples as they are stored, but RGB for YCbCr.
  void Decode(uint16_t photometric, uint8_t* samples, uint64_t rowBytes);

  // The same samples a few rows at a time: BeginRows once, then DecodeRows for a whole number of
  // BatchRows or the rest of the frame, which answers the engine's status.
  void BeginRows(uint16_t photometric);
  uint32_t BatchRows() const { return engine_.BatchRows(); }
  GXJPEGError DecodeRows(uint8_t* samples, uint64_t rowBytes, uint32_t rowCount);
  // Those that the data has reached.
  uint32_t FinishedRows() const { return engine_.FinishedRows(); }

 private:
  uint8_t ComponentCount() const { return engine_.Description().componentCount; }
  GXJPEGPlaneDescriptor Planes(uint8_t* samples, uint64_t rowBytes) const;

  Reduction reduction_;
  JpegEngineDecoder engine_;
};

}  // namespace QUOR::Impl::Tiff
