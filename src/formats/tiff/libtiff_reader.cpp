#include "formats/tiff/libtiff_reader.h"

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

}  // namespace

void ReadAsRgba(InputFile& file, const TiffImageInfo& info, bool stopOnError, uint8_t* pixels) {
  KeepAlphaStraight(file);
  const QUORDimension size = info.grid.image;
  Require(TIFFReadRGBAImageOriented(file.Handle(), size.width, size.height,
                                    reinterpret_cast<uint32_t*>(pixels), ORIENTATION_TOPLEFT,
                                    stopOnError),
          eQUORErrorFailed);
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
