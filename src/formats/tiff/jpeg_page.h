#pragma once

#include "formats/jpeg/engine.h"
#include "formats/tiff/client_io.h"
#include "formats/tiff/strile_grid.h"

namespace QUOR::Impl::Tiff {

// A page of JPEG tiles, coded from the DCT coefficients of another JPEG stream band by band.
class JpegPage {
 public:
  // Throws eQUORErrorNotSupported unless baseline tiles of this size can hold the block's frame.
  JpegPage(const JpegTableBlock& block, const StrileGrid& grid);

  // Throws eQUORErrorInvalidArgument unless the band is the next whole rows of tiles, or the rest
  // of the page, with a plane for each component.
  void CheckBand(const TileInfoPair& band, SourceBuffers planes) const;
  // The first band also sets the directory's fields.
  void WriteBand(OutputFile& file, QUORDimension band, SourceBuffers planes);

  bool IsBegun() const { return rowsWritten_ != 0; }
  bool IsComplete() const { return rowsWritten_ >= grid_.image.height; }

 private:
  uint8_t ComponentCount() const { return parameters_.custom.componentCount; }
  void SetFields(OutputFile& file) const;
  GXJPEGPlaneDescriptor GatherTile(SourceBuffers planes, const StrileGrid& band, uint64_t index,
                                   std::span<uint8_t> scratch) const;
  void EncodeTile(const GXJPEGPlaneDescriptor& coefficients, Bytes& stream) const;

  GXJPEGEncodeParameters parameters_;
  StrileGrid grid_;
  QUORDimension mcu_;
  uint64_t rowsWritten_ = 0;
};

}  // namespace QUOR::Impl::Tiff
