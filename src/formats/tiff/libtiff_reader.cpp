#include "formats/tiff/libtiff_reader.h"

#include <algorithm>

#include "formats/tiff/samples.h"

namespace QUOR::Impl::Tiff {
namespace {

// The RGBA read multiplies straight alpha into the colours, makes a sample of unspecified meaning
// opaque where a grey image has it, and passes associated alpha through. So the directory in
// memory is made to claim the latter.
void KeepAlphaStraight(InputFile& file) {
  const auto stored = file.ExtraSamples();
  if (stored.empty() || stored[0] == EXTRASAMPLE_ASSOCALPHA) return;
  Vector<uint16_t> claimed(stored.begin(), stored.end());
  claimed[0] = EXTRASAMPLE_ASSOCALPHA;
  Require(TIFFSetField(file.Handle(), TIFFTAG_EXTRASAMPLES, static_cast<int>(claimed.size()),
                       claimed.data()),
          eQUORErrorFailed);
}

void FixUpImage(const TiffImageInfo& info, uint8_t* pixels) {
  const PixelLayout& layout = info.layout;
  for (uint32_t y = 0; y < layout.size.height; ++y) {
    FixUpRow(info, pixels + y * layout.rowBytes, layout.size.width);
  }
}

// How the RGBA read turns an image of this orientation to the top-left one: it mirrors, but never
// transposes.
void Orient(uint16_t orientation, const PixelLayout& layout, uint8_t* pixels) {
  const auto isAnyOf = [&](std::initializer_list<uint16_t> values) {
    return std::ranges::find(values, orientation) != values.end();
  };
  const bool mirrorsAcross = isAnyOf(
      {ORIENTATION_TOPRIGHT, ORIENTATION_RIGHTTOP, ORIENTATION_BOTRIGHT, ORIENTATION_RIGHTBOT});
  const bool mirrorsDown = isAnyOf(
      {ORIENTATION_BOTRIGHT, ORIENTATION_RIGHTBOT, ORIENTATION_BOTLEFT, ORIENTATION_LEFTBOT});
  auto* const raster = reinterpret_cast<uint32_t*>(pixels);
  const size_t width = layout.size.width;
  const uint32_t height = layout.size.height;
  for (uint32_t y = 0; mirrorsAcross && y < height; ++y) {
    std::reverse(raster + y * width, raster + (y + 1) * width);
  }
  for (uint32_t y = 0; mirrorsDown && y < height / 2; ++y) {
    std::swap_ranges(raster + y * width, raster + (y + 1) * width,
                     raster + (height - 1 - y) * width);
  }
}

// libtiff 4.5 reads uncompressed tiles for its RGBA image only from a file mapped into memory. So
// they are read as the library mode reads them, and handed to the very routines that convert them
// in the RGBA read, with the same arguments.
void ReadUncompressedTilesAsRgba(InputFile& file, const TiffImageInfo& info, bool stopOnError,
                                 uint8_t* pixels) {
  TIFF* const tiff = file.Handle();
  // libtiff writes the reason that it refuses an image into so many characters.
  constexpr size_t kMessageSize = 1024;
  char message[kMessageSize];
  TIFFRGBAImage image;
  Require(TIFFRGBAImageOK(tiff, message) && TIFFRGBAImageBegin(&image, tiff, stopOnError, message),
          eQUORErrorFailed);
  const Owned<TIFFRGBAImage, TIFFRGBAImageEnd> ended(&image);

  // In separate planes: one or three of colour, and alpha after them if the conversion uses it.
  const uint16_t photometric = image.photometric;
  const bool isGrey = photometric == PHOTOMETRIC_MINISWHITE ||
                      photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_PALETTE;
  const uint32_t colorPlanes = isGrey ? 1 : 3;
  const uint32_t planeCount = image.isContig ? 1 : colorPlanes + (image.alpha != 0);
  const auto tileBytes = static_cast<size_t>(TIFFTileSize64(tiff));
  Require(tileBytes != 0, eQUORErrorFailed);
  auto tiles = Buffer<uint8_t>::Zeroed(CheckedMultiply(tileBytes, planeCount));
  const auto plane = [&](uint32_t index) { return &tiles[index * tileBytes]; };

  const StrileGrid& grid = info.grid;
  auto* const raster = reinterpret_cast<uint32_t*>(pixels);
  for (uint64_t index = 0; index < grid.Count(); ++index) {
    const auto [size, origin] = grid.Visible(index);
    for (uint16_t p = 0; p < planeCount; ++p) {
      const bool read = TIFFReadTile(tiff, plane(p), origin.x, origin.y, 0, p) >= 0;
      Require(read || !stopOnError, eQUORErrorFailed);
    }
    uint32_t* const corner = raster + size_t{origin.y} * grid.image.width + origin.x;
    const auto fromSkew = static_cast<int32_t>(grid.strile.width - size.width);
    const auto toSkew = static_cast<int32_t>(grid.image.width - size.width);
    if (image.isContig) {
      image.put.contig(&image, corner, origin.x, origin.y, size.width, size.height, fromSkew,
                       toSkew, plane(0));
    } else {
      image.put.separate(&image, corner, origin.x, origin.y, size.width, size.height, fromSkew,
                         toSkew, plane(0), plane(isGrey ? 0 : 1), plane(isGrey ? 0 : 2),
                         image.alpha != 0 ? plane(colorPlanes) : nullptr);
    }
  }
  Orient(image.orientation, info.layout, pixels);
}

}  // namespace

void ReadAsRgba(InputFile& file, const TiffImageInfo& info, bool stopOnError, uint8_t* pixels) {
  KeepAlphaStraight(file);
  if (info.tiled && info.compression == COMPRESSION_NONE) {
    ReadUncompressedTilesAsRgba(file, info, stopOnError, pixels);
  } else {
    const QUORDimension size = info.grid.image;
    Require(TIFFReadRGBAImageOriented(file.Handle(), size.width, size.height,
                                      reinterpret_cast<uint32_t*>(pixels), ORIENTATION_TOPLEFT,
                                      stopOnError),
            eQUORErrorFailed);
  }
  FixUpImage(info, pixels);
}

void ReadThroughLibtiff(InputFile& file, const TiffImageInfo& info, bool stopOnError,
                        uint8_t* pixels) {
  TIFF* const tiff = file.Handle();
  const PixelLayout& layout = info.layout;
  // Strips are read a row at a time, since one may be the whole image.
  const StrileGrid grid = {layout.size,
                           info.tiled ? info.grid.strile : QUORDimension(layout.size.width, 1)};
  const uint16_t planeCount = info.separatePlanes ? info.samplesPerPixel : 1;
  const PixelLayout stored =
      PixelLayout::Packed(grid.strile, info.samplesPerPixel / planeCount, info.bitsPerSample);
  Require(stored.TotalBytes() == (info.tiled ? TIFFTileSize64(tiff) : TIFFScanlineSize64(tiff)),
          eQUORErrorFailed);

  const SamplePlacer placer(info);
  auto strile = Buffer<uint8_t>::Zeroed(stored.TotalBytes());
  for (uint16_t plane = 0; plane < planeCount; ++plane) {
    for (uint64_t index = 0; index < grid.Count(); ++index) {
      const auto [size, origin] = grid.Visible(index);
      const tmsize_t result = info.tiled
                                  ? TIFFReadTile(tiff, strile.data(), origin.x, origin.y, 0, plane)
                                  : TIFFReadScanline(tiff, strile.data(), origin.y, plane);
      if (result < 0) {
        Require(!stopOnError, eQUORErrorFailed);
        std::ranges::fill(strile, 0xFF);
      }
      uint8_t* row =
          pixels + origin.y * layout.rowBytes + size_t{origin.x} * layout.BytesPerPixel();
      for (uint32_t y = 0; y < size.height; ++y, row += layout.rowBytes) {
        placer.PlaceRow(&strile[y * stored.rowBytes], row, size.width, plane);
      }
    }
  }
  FixUpImage(info, pixels);
}

}  // namespace QUOR::Impl::Tiff
