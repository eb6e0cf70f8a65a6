#pragma once

#include "base/owned.h"
#include "formats/jpeg/engine.h"
#include "formats/tiff/image_info.h"
#include "formats/tiff/reduction.h"

namespace QUOR::Impl::Tiff {

// One JPEG-compressed strip or tile, decoded on the calling thread alone.
class JpegStrile {
 public:
  // Reads the tables, if there are any, and then the header. The bytes must outlive the object.
  JpegStrile(ByteView data, ByteView tables, Reduction reduction);

  bool CanDecodeDirect() const;

  // Whether the frame covers `visible`, its reduced part of the image, and stays inside its strile.
  bool Fits(const TiffImageInfo& info, QUORDimension visible) const;
  QUORDimension DecodedSize() const;
  // Writes the samples as they are stored, but RGB for YCbCr.
  void Decode(uint16_t photometric, uint8_t* samples, uint64_t rowBytes);

 private:
  // An eighth needs no transform, and the engine speaks of it at its own size. At the other scales
  // it speaks of the full size, and reduces every length itself.
  bool IsEighth() const { return reduction_.denominator == 8; }
  // How the engine names the other scales: (2, 2), (4, 4) and (3, 4).
  uint16_t PairFirst() const {
    return reduction_.numerator == 1 ? reduction_.denominator : reduction_.numerator;
  }

  Reduction reduction_;
  Owned<GXJPEGDecoder, GXJPEGDecoderDestroy> decoder_;
  GXJPEGImageDescription frame_{};
};

}  // namespace QUOR::Impl::Tiff
