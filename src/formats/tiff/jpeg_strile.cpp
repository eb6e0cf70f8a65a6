/*
 * Decodes one JPEG strip or tile through the engine, whole or in batches of rows. Both ways take
 * their colour format and plane layout from the same two helpers, so they deliver the same
 * samples. Fits compares the scaled frame with the directory's claims, and it reads only the
 * engine's description and size, so it can run before a buffer is written.
 */
#include "formats/tiff/jpeg_strile.h"

namespace QUOR::Impl::Tiff {
namespace {

GXJPEGColorFormat ColorFormatFor(uint16_t photometric, uint32_t componentCount) {
  // Chosen without a look at the component count, so Fits refuses a YCbCr strile that does not
  // have three.
  if (photometric == PHOTOMETRIC_YCBCR) return eGXJPEGColorRGB;
  if (photometric == PHOTOMETRIC_SEPARATED) return eGXJPEGColorCMYK;
  return componentCount == 1 ? eGXJPEGColorGrey : eGXJPEGColorNative;
}

// Every reduction that TIFF chooses is one of the engine's scales.
JpegScale ScaleOf(Reduction reduction) {
  // With a denominator of 4, the block side of 8 becomes 2, which is two eighths.
  return JpegScale::OfEighths(reduction.Apply(kBlockSide)).value();
}

}  // namespace

JpegStrile::JpegStrile(ByteView data, ByteView tables, Reduction reduction)
    : reduction_(reduction), engine_(data, tables, ScaleOf(reduction)) {}

bool JpegStrile::Fits(const TiffImageInfo& info, QUORDimension visible) const {
  const QUORDimension decoded = DecodedSize();
  // At an eighth the frame is rounded up to MCUs, which are at most four blocks on a side.
  const uint32_t slack = reduction_.denominator == kBlockSide ? 3 : 0;
  const QUORDimension room = reduction_.Apply(info.grid.strile);
  const auto sideFits = [&](uint32_t side, uint32_t least, uint64_t most) {
    // At an eighth, a strile 16 pixels wide has room for 2, and a frame up to 5 wide passes.
    return side >= least && side <= most + slack;
  };
  return ComponentCount() == info.samplesPerPixel &&
         (info.photometric != PHOTOMETRIC_YCBCR || ComponentCount() == 3) &&
         sideFits(decoded.width, visible.width, room.width) &&
         sideFits(decoded.height, visible.height, room.height) && info.IsPlausibleStrile(decoded);
}

GXJPEGPlaneDescriptor JpegStrile::Planes(uint8_t* samples, uint64_t rowBytes) const {
  const uint8_t count = ComponentCount();
  GXJPEGPlaneDescriptor planes = {
      .columnStride = count, .rowStride = static_cast<int64_t>(rowBytes), .planeCount = count};
  // Interleaved samples: with three components, component 1 of pixel 2 lies at byte 2 * 3 + 1 = 7
  // of its row.
  for (uint8_t c = 0; c < count; ++c) planes.planes[c] = samples + c;
  return planes;
}

void JpegStrile::Decode(uint16_t photometric, uint8_t* samples, uint64_t rowBytes) {
  engine_.Decode(ColorFormatFor(photometric, ComponentCount()), Planes(samples, rowBytes));
}

void JpegStrile::BeginRows(uint16_t photometric) {
  engine_.SetColorFormat(ColorFormatFor(photometric, ComponentCount()));
}

GXJPEGError JpegStrile::DecodeRows(uint8_t* samples, uint64_t rowBytes, uint32_t rowCount) {
  return engine_.DecodeRows(Planes(samples, rowBytes), rowCount);
}

}  // namespace QUOR::Impl::Tiff
