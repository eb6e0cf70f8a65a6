/*
 * Stores one page in the open TIFF directory, setting its fields before any data goes out. One-bit
 * images pass row by row through libtiff's scanline writer, and deeper ones are cut into tiles.
 * Each tile is copied out of the page and has its alpha, inversion and byte order settled in one
 * buffer. LZW tiles are then compressed by libtiff in turn, Deflate ones by workers that each own
 * a buffer and a deflater.
 */
#include "formats/tiff/pixel_page.h"

#include <limits>

#include "base/byte_order.h"
#include "base/zlib_stream.h"
#include "formats/tiff/strile_grid.h"
#include "formats/tiff/tile_writer.h"
#include "imaging/alpha.h"
#include "imaging/pixel_shuffle.h"

namespace QUOR::Impl::Tiff {
namespace {

constexpr int kDeflateLevel = 3;

// A scheme without a case of its own is stored as Deflate.
uint16_t CompressionFor(QUORTiffCompression scheme) {
  switch (scheme) {
    case eQUORTiffCompressionGroup3:
      return COMPRESSION_CCITTFAX3;
    case eQUORTiffCompressionGroup4:
      return COMPRESSION_CCITTFAX4;
    case eQUORTiffCompressionLZW:
      return COMPRESSION_LZW;
    default:
      return COMPRESSION_ADOBE_DEFLATE;
  }
}

void SetFields(OutputFile& file, const PixelPage& page, uint16_t compression) {
  const PixelLayout& layout = page.image.layout;
  file.SetField(TIFFTAG_IMAGEWIDTH, layout.size.width);
  file.SetField(TIFFTAG_IMAGELENGTH, layout.size.height);
  file.SetField(TIFFTAG_BITSPERSAMPLE, layout.bitDepth);
  file.SetField(TIFFTAG_SAMPLESPERPIXEL, layout.componentCount);
  file.SetField(TIFFTAG_PHOTOMETRIC, page.photometric);
  file.SetField(TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  file.SetField(TIFFTAG_COMPRESSION, compression);
  file.SetField(TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  // The tag takes a count and as many kinds: four components with three colours give one entry.
  // Alpha is declared associated because BuildTile multiplies the colours by it.
  if (layout.componentCount > page.colorCount) {
    std::array<uint16_t, kMaxComponents> kinds;
    kinds.fill(page.alpha == PixelPage::Alpha::kNone ? EXTRASAMPLE_UNSPECIFIED
                                                     : EXTRASAMPLE_ASSOCALPHA);
    file.SetField(TIFFTAG_EXTRASAMPLES, layout.componentCount - page.colorCount, kinds.data());
  }
}

void WriteBitRows(OutputFile& file, const PixelView& image) {
  // libtiff takes the row as its own to change.
  Buffer<uint8_t> row(image.layout.PackedRowBytes());
  for (uint32_t y = 0; y < image.layout.size.height; ++y) {
    std::copy_n(image.Row(y), row.size(), row.data());
    file.Check(TIFFWriteScanline(file.Handle(), row.data(), y, 0) >= 0);
  }
  // The last rows may still lie in libtiff's strip buffer.
  file.Check(TIFFFlushData(file.Handle()));
}

// Steps by the target's row bytes but copies only its width, so a tile cut by the image's edge
// keeps its full stride.
void Gather(const PixelView& image, QUORPoint origin, const PixelLayout& target, uint8_t* pixels) {
  const PixelLayout& source = image.layout;
  for (uint32_t y = 0; y < target.size.height; ++y, pixels += target.rowBytes) {
    const uint8_t* from = image.Row(origin.y + y) + size_t{origin.x} * source.BytesPerPixel();
    PackPixels(source, from, pixels, target.size.width);
  }
}

// Expects big-endian samples with alpha last in each pixel. The product fits 32 bits even for
// 65535 * 65535, and the quotient is cut: a colour of 200 under alpha 128 becomes 25600 / 255 =
// 100.
template <class Sample>
void PremultiplyAlpha(const PixelLayout layout, uint8_t* pixels) {
  constexpr uint32_t kMax = std::numeric_limits<Sample>::max();
  for (uint32_t y = 0; y < layout.size.height; ++y) {
    uint8_t* sample = pixels + y * layout.rowBytes;
    // The inner loop stops on the alpha sample, so one more step reaches the next pixel.
    for (uint32_t x = 0; x < layout.size.width; ++x, sample += sizeof(Sample)) {
      uint8_t* const alphaSample = sample + layout.BytesPerPixel() - sizeof(Sample);
      const uint32_t alpha = LoadBE<Sample>(alphaSample);
      for (; sample != alphaSample; sample += sizeof(Sample)) {
        StoreBE<Sample>(sample, static_cast<Sample>(LoadBE<Sample>(sample) * alpha / kMax));
      }
    }
  }
}

// Makes a tile's samples what the file is to hold. Beyond the image they are zero.
void BuildTile(const PixelPage& page, const TileInfoPair& visible, const PixelLayout& tile,
               std::span<uint8_t> samples) {
  // The buffer still holds the tile before. With tiles 256 wide, an image 1000 wide fills only 232
  // columns of its fourth one.
  if (visible.size != tile.size) std::ranges::fill(samples, 0);
  PixelLayout inside = tile;
  inside.size = visible.size;
  Gather(page.image, visible.origin, inside, samples.data());

  const bool wide = tile.bitDepth == 16;
  // The colours must be straight again before they are multiplied by alpha.
  if (page.alpha == PixelPage::Alpha::kOnWhite) UnflattenAlphaFromWhite(inside, samples.data());
  if (page.alpha != PixelPage::Alpha::kNone) {
    (wide ? PremultiplyAlpha<uint16_t> : PremultiplyAlpha<uint8_t>)(inside, samples.data());
  }
  if (page.complement) ComplementPixels(inside, samples.data());
  // PremultiplyAlpha reads big-endian samples, so the swap has to follow it.
  if (wide) SwapSampleBytes(samples.data(), samples.data(), samples.size() / 2);
}

void WriteLzwTiles(OutputFile& file, const PixelPage& page, const PixelLayout& tile) {
  const StrileGrid grid = {page.image.layout.size, tile.size};
  Buffer<uint8_t> samples(tile.TotalBytes());
  for (uint64_t index = 0; index < grid.Count(); ++index) {
    const TileInfoPair visible = grid.Visible(index);
    BuildTile(page, visible, tile, samples);
    file.Check(TIFFWriteTile(file.Handle(), samples.data(), visible.origin.x, visible.origin.y, 0,
                             0) >= 0);
  }
}

void WriteDeflateTiles(OutputFile& file, const PixelPage& page, const PixelLayout& tile) {
  struct Worker {
    Buffer<uint8_t> samples;
    std::unique_ptr<Deflater> deflater;
  };
  const StrileGrid grid = {page.image.layout.size, tile.size};
  const auto makeWorker = [&] {
    return Worker{Buffer<uint8_t>(tile.TotalBytes()), std::make_unique<Deflater>(kDeflateLevel)};
  };
  WriteTiles(file, 0, grid.Count(), tile.TotalBytes(), makeWorker,
             [&](uint64_t index, Worker& worker, Bytes& compressed) {
               // The page is only read here and the buffers are the worker's own, so tiles do not
               // disturb one another.
               BuildTile(page, grid.Visible(index), tile, worker.samples);
               worker.deflater->Compress(worker.samples, compressed);
             });
}

}  // namespace

// Leaves the bytes past the packed width alone, which keeps the padding of an edge tile zero.
// Sample depth and byte order do not matter to it.
void ComplementPixels(const PixelLayout& layout, uint8_t* pixels) {
  const uint64_t usedBytes = layout.PackedRowBytes();
  for (uint32_t y = 0; y < layout.size.height; ++y) {
    for (uint8_t& byte : std::span(pixels + y * layout.rowBytes, usedBytes)) byte = ~byte;
  }
}

void WritePage(OutputFile& file, const PixelPage& page, const TiffEncodeOptions& options) {
  const PixelLayout& layout = page.image.layout;
  const uint16_t compression = CompressionFor(options.scheme);
  SetFields(file, page, compression);
  // This must return before a tile size is set, since libtiff refuses scanlines for a tiled image.
  if (layout.bitDepth == 1) return WriteBitRows(file, page.image);

  file.SetTileSize(options.tileSize);
  const auto tile = PixelLayout::Packed(options.tileSize, layout.componentCount, layout.bitDepth);
  (compression == COMPRESSION_LZW ? WriteLzwTiles : WriteDeflateTiles)(file, page, tile);
}

}  // namespace QUOR::Impl::Tiff
