/*
 * Codes bands of JPEG coefficients, one plane for each component, into the tiles of one page. The
 * constructor settles the parameters and the MCU size and refuses what the tiles cannot hold.
 * CheckBand has to accept a band before WriteBand gets it, as WriteBand relies on its rules. The
 * first band also sets the directory's fields, and rowsWritten_ carries the position from band to
 * band. Within a band, each tile is gathered into scratch memory and then coded by an encoder of
 * its own.
 */
#include "formats/tiff/jpeg_page.h"

#include "formats/tiff/jpeg_tables.h"
#include "formats/tiff/tile_writer.h"

namespace QUOR::Impl::Tiff {
namespace {

// Every plane has a coefficient for each pixel of the frame, whether its component uses it or not.
constexpr uint64_t kBytesPerPixel = sizeof(int16_t);

// Two components would come out as CMYK here, but the constructor refuses them.
uint16_t PhotometricFor(uint8_t componentCount) {
  if (componentCount == 1) return PHOTOMETRIC_MINISBLACK;
  return componentCount == 3 ? PHOTOMETRIC_YCBCR : PHOTOMETRIC_SEPARATED;
}

// A tile's coded bytes, and what failed in keeping them.
struct TileOutput {
  Bytes& bytes;
  DeferredError failure;
};

// Growing the bytes can throw, and an exception must not pass through the engine that calls this.
// It is kept in `failure` for EncodeTile to throw again.
bool AppendToBytes(void* context, const uint8_t* data, uint32_t count, uint32_t*) {
  auto& output = *static_cast<TileOutput*>(context);
  return output.failure.Attempt(
      [&] { output.bytes.insert(output.bytes.end(), data, data + count); });
}

// TIFF states the sampling of YCbCr by the luma factors alone, each 1, 2 or 4 and the vertical one
// no larger than the other, and libtiff refuses the tiles of other components that are not 1 x 1,
// but for grey. The engine codes no factor of 4.
bool HasStatableSampling(const GXJPEGQuantizationInfo& frame) {
  if (frame.componentCount == 1) return true;
  for (uint8_t c = 0; c < frame.componentCount; ++c) {
    const uint8_t across = frame.horizontalSampling[c];
    const uint8_t down = frame.verticalSampling[c];
    const bool isLuma = c == 0 && frame.componentCount == 3;
    // With three components, luma of 2 x 1 or 2 x 2 fits and 1 x 2 does not. For CMYK every
    // component has to be 1 x 1.
    const bool fits = isLuma ? across <= 2 && down <= across : across == 1 && down == 1;
    if (!fits) return false;
  }
  return true;
}

}  // namespace

JpegPage::JpegPage(const JpegTableBlock& block, const StrileGrid& grid) : grid_(grid) {
  InitializeJpegEngine();
  parameters_ = BuildJpegParameters(block);
  mcu_ = JpegMcuSize(block.quantization);

  // Coefficients are copied by whole MCUs, so a tile's edge must not cut one: with MCUs of 16, a
  // side of 128 fits and 120 does not. The upper limit is that of the 16-bit sides in the engine's
  // image description.
  const auto sideFits = [](uint32_t tile, uint32_t mcu) {
    return tile % mcu == 0 && tile <= UINT16_MAX;
  };
  Require(ComponentCount() != 2 && HasStatableSampling(block.quantization) &&
              sideFits(grid.strile.width, mcu_.width) && sideFits(grid.strile.height, mcu_.height),
          eQUORErrorNotSupported);
}

void JpegPage::CheckBand(const TileInfoPair& band, SourceBuffers planes) const {
  // Widths are compared in MCUs, so padding is allowed. For an image 1000 wide and MCUs of 16, any
  // width from 993 to 1008 makes the same 63.
  const bool isFullWidth =
      CeilDivide(band.size.width, mcu_.width) == CeilDivide(grid_.image.width, mcu_.width);
  const bool isLast = rowsWritten_ + band.size.height >= grid_.image.height;
  // A tile is coded in one go and cannot be continued by the next band, so only the last band may
  // end within one.
  const bool isWholeTiles = band.size.height != 0 && band.size.height % grid_.strile.height == 0;
  Require(planes.size() == ComponentCount() && band.origin.x == 0 &&
              band.origin.y == rowsWritten_ && isFullWidth && (isLast || isWholeTiles),
          eQUORErrorInvalidArgument);
}

void JpegPage::SetFields(OutputFile& file) const {
  file.SetField(TIFFTAG_IMAGEWIDTH, grid_.image.width);
  file.SetField(TIFFTAG_IMAGELENGTH, grid_.image.height);
  file.SetField(TIFFTAG_BITSPERSAMPLE, 8);
  file.SetField(TIFFTAG_SAMPLESPERPIXEL, ComponentCount());
  file.SetTileSize(grid_.strile);
  file.SetField(TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  file.SetField(TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
  file.SetJpegTables(BuildJpegTables(parameters_));
  file.SetField(TIFFTAG_PHOTOMETRIC, PhotometricFor(ComponentCount()));
  if (ComponentCount() == 3) {
    const GXJPEGQuantizationInfo& frame = parameters_.custom;
    // The first division gives the largest factor in MCU blocks, the second relates it to chroma:
    // 16 / 8 / 1 = 2. Component 1 speaks for both chroma planes, as HasStatableSampling holds them
    // to 1 x 1.
    file.SetField(TIFFTAG_YCBCRSUBSAMPLING, mcu_.width / kBlockSide / frame.horizontalSampling[1],
                  mcu_.height / kBlockSide / frame.verticalSampling[1]);
  }
}

void JpegPage::WriteBand(OutputFile& file, QUORDimension band, SourceBuffers planes) {
  if (!IsBegun()) SetFields(file);
  // The last band may pass the image's end. With 1000 rows in all and 896 written, a band of 128
  // counts as 104.
  const auto rows =
      static_cast<uint32_t>(std::min<uint64_t>(band.height, grid_.image.height - rowsWritten_));
  // A grid of this band alone, so its tile indices start at 0.
  const StrileGrid tiles = {{grid_.image.width, rows}, grid_.strile};
  const uint64_t tileBytes =
      kBytesPerPixel * grid_.strile.width * grid_.strile.height * ComponentCount();

  // The second argument is the band's first tile in the page: after 256 rows of tiles 128 high and
  // 8 across, 256 / 128 * 8 = 16.
  WriteTiles(
      file, rowsWritten_ / grid_.strile.height * grid_.Across(), tiles.Count(), tileBytes,
      [&] { return Buffer<uint8_t>(tileBytes); },
      [&](uint64_t index, Buffer<uint8_t>& scratch, Bytes& stream) {
        EncodeTile(GatherTile(planes, tiles, index, scratch), stream);
      });
  rowsWritten_ += rows;
}

// A plane is rows of MCUs, in which each MCU's coefficients lie together. Beyond the image a tile's
// are zero.
GXJPEGPlaneDescriptor JpegPage::GatherTile(SourceBuffers planes, const StrileGrid& band,
                                           uint64_t index, std::span<uint8_t> scratch) const {
  const auto [size, origin] = band.Visible(index);
  // The scratch may still hold another tile. A full tile overwrites all of it, a cut one does not.
  if (size != band.strile) std::ranges::fill(scratch, 0);
  const uint64_t mcuBytes = kBytesPerPixel * mcu_.width * mcu_.height;
  // The bytes of one row of MCUs in a plane that many pixels wide. An MCU of 16 x 16 takes 512
  // bytes, so 1000 pixels take 63 * 512 = 32,256.
  const auto bytesOf = [&](uint32_t columns) { return CeilDivide(columns, mcu_.width) * mcuBytes; };

  GXJPEGPlaneDescriptor tile = {
      .columnStride = 1,
      .rowStride = static_cast<int64_t>(kBytesPerPixel * band.strile.width),
      .planeCount = ComponentCount()};
  for (uint8_t c = 0; c < ComponentCount(); ++c) {
    tile.planes[c] = &scratch[c * (scratch.size() / ComponentCount())];
    for (uint32_t row = 0; row < CeilDivide(size.height, mcu_.height); ++row) {
      // Tiles start on MCU borders, so the divisions are exact. Source rows are taken to be as
      // long as the image is in MCUs, which CheckBand ensures. With the numbers above, a tile at
      // (128, 128) starts at 8 * 32,256 + 4096 = 262,144.
      const uint64_t from =
          (origin.y / mcu_.height + row) * bytesOf(band.image.width) + bytesOf(origin.x);
      std::copy_n(planes[c] + from, bytesOf(size.width),
                  tile.planes[c] + row * bytesOf(band.strile.width));
    }
  }
  return tile;
}

void JpegPage::EncodeTile(const GXJPEGPlaneDescriptor& coefficients, Bytes& stream) const {
  // AppendToBytes adds at the end, so anything left from before must go first.
  stream.clear();
  TileOutput tile = {.bytes = stream};
  // A lack of memory for the coded bytes is the cause of what the engine then reports.
  const auto check = [&](GXJPEGError status) {
    tile.failure.Rethrow();
    CheckJpegStatus(status);
  };
  const GXJPEGOutputCallbacks output = {.context = &tile, .write = AppendToBytes};
  GXJPEGEncoder* encoder = nullptr;
  check(
      GXJPEGEncoderCreate(&output, &parameters_, &encoder, eGXJPEGInputCoefficientsWithoutTables));
  // Frees the encoder if a check below throws. Being declared after `tile` and `output`, it is
  // also destroyed before them, so the encoder does not outlive what it writes to.
  const Owned<GXJPEGEncoder, GXJPEGEncoderDestroy> owner(encoder);

  // It is the tiles that are coded side by side.
  GXJPEGEncodeOptions options;
  check(GXJPEGEncoderGetOptions(encoder, &options));
  SetJpegWorkers(options, GXThreading::WorkerKind::kInline);
  check(GXJPEGEncoderSetOptions(encoder, &options));

  // Tiles at the image's edge are coded at full size too, with the zeros from GatherTile. The
  // casts lose nothing, as the constructor has limited both sides.
  const GXJPEGImageDescription image = {.width = static_cast<uint16_t>(grid_.strile.width),
                                        .height = static_cast<uint16_t>(grid_.strile.height),
                                        .componentCount = ComponentCount(),
                                        .colorFormat = GXJPEGDefaultColorFormat(ComponentCount())};
  check(GXJPEGEncoderBeginEncode(encoder, &image));
  check(GXJPEGEncoderEncodeRows(encoder, {.rowCount = image.height, .rowLength = image.width},
                                &coefficients));
}

}  // namespace QUOR::Impl::Tiff
