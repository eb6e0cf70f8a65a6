/*
 * Turns the tags of the current directory into a TiffImageInfo: what is stored, and how it will be
 * delivered. AnalyzeDirectory fills it in a fixed order, stored fields, transparency, mode, colour
 * space and layout, because each later step reads what earlier ones have set. The choice of mode
 * refuses nothing. CheckReadable does that, and has to be called on the finished result.
 */
#include "formats/tiff/image_info.h"

namespace QUOR::Impl::Tiff {
namespace {

// Four inks and an alpha sample. Pixels with more samples than this go to kRgba.
constexpr uint32_t kMaxNativeSamples = kInkCount + 1;

TiffImageInfo ReadStoredFields(const InputFile& file) {
  TiffImageInfo info;
  const QUORDimension size = {file.Field<uint32_t>(TIFFTAG_IMAGEWIDTH),
                              file.Field<uint32_t>(TIFFTAG_IMAGELENGTH)};
  info.tiled = TIFFIsTiled(file.Handle());
  info.grid.image = size;
  // Strips are treated as tiles as wide as the image. If the rows per strip are not stored, the
  // whole height is one strip; TIFF's own default of 2^32 - 1 would make a useless strile height.
  info.grid.strile =
      info.tiled ? QUORDimension(file.Field<uint32_t>(TIFFTAG_TILEWIDTH),
                                 file.Field<uint32_t>(TIFFTAG_TILELENGTH))
                 : QUORDimension(size.width, file.StoredField(TIFFTAG_ROWSPERSTRIP, size.height));
  info.separatePlanes = file.Field<uint16_t>(TIFFTAG_PLANARCONFIG) != PLANARCONFIG_CONTIG;
  const auto sampleFormat = file.Field<uint16_t>(TIFFTAG_SAMPLEFORMAT);
  info.floatingPoint =
      sampleFormat == SAMPLEFORMAT_IEEEFP || sampleFormat == SAMPLEFORMAT_COMPLEXIEEEFP;
  info.compression = file.Field<uint16_t>(TIFFTAG_COMPRESSION);
  info.photometric = file.Field<uint16_t>(TIFFTAG_PHOTOMETRIC);
  info.bitsPerSample = file.Field<uint16_t>(TIFFTAG_BITSPERSAMPLE);
  info.samplesPerPixel = file.Field<uint16_t>(TIFFTAG_SAMPLESPERPIXEL);
  // Whatever is not associated alpha counts as plain alpha, even a sample whose meaning the file
  // leaves unspecified.
  if (const auto extra = file.ExtraSamples(); !extra.empty()) {
    info.extraSamples =
        extra[0] == EXTRASAMPLE_ASSOCALPHA ? eQUORTransparencyAssociated : eQUORTransparencyAlpha;
  }
  return info;
}

// The one case in which five samples are delivered. CMYK with unassociated alpha is not among
// them, since ChooseMode turns it into RGBA.
bool HasFiveInkAndAlphaSamples(const TiffImageInfo& info) {
  return info.photometric == PHOTOMETRIC_SEPARATED && info.samplesPerPixel == kMaxNativeSamples &&
         info.extraSamples == eQUORTransparencyAssociated;
}

bool IsGreyWithExtraSamples(const TiffImageInfo& info) {
  return info.photometric == PHOTOMETRIC_MINISBLACK && info.extraSamples != eQUORTransparencyNone &&
         !info.IsJpeg() && (info.bitsPerSample == 8 || info.bitsPerSample == 16);
}

// Whether the colours can go to the host without libtiff converting them.
bool KeepsColors(const TiffImageInfo& info, const DecodeOptions& options) {
  // JPEG passes even when the host wants RGB, because CheckReadable accepts it in kRaw alone.
  // Palettes, min-is-white and the like end in kRgba.
  switch (info.photometric) {
    case PHOTOMETRIC_RGB:
      return true;
    case PHOTOMETRIC_YCBCR:
      return info.IsJpeg();
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_SEPARATED:
      return info.IsJpeg() || !options.WantsRGB();
    default:
      return false;
  }
}

// The first rule that fits decides.
DecodeMode ChooseMode(const TiffImageInfo& info, const DecodeOptions& options) {
  using enum DecodeMode;
  const bool cmyk = info.photometric == PHOTOMETRIC_SEPARATED;
  const bool narrowed =
      info.bitsPerSample == 16 && options.bitDepth == eQUORBitDepthOptionEightBits;
  // Only the Adobe code for Deflate counts; data under the older code stays with libtiff.
  const bool ownCodec = (info.IsJpeg() || info.compression == COMPRESSION_ADOBE_DEFLATE) &&
                        info.bitsPerSample == 8 && !info.separatePlanes;

  // CMYK can be delivered with associated alpha but with no other kind. A JPEG page that ends here
  // is refused by CheckReadable.
  if (cmyk && (options.AddsAlpha() || info.extraSamples == eQUORTransparencyAlpha)) return kRgba;
  if (info.samplesPerPixel > kMaxNativeSamples) return kRgba;
  if (HasFiveInkAndAlphaSamples(info)) return narrowed ? kReduced16Bit : kLibrary;
  // libtiff's RGBA conversion reads the rows of grey and alpha tiles cut by the image's edge from
  // the wrong place, and makes 16-bit alpha opaque. Spreading grey is ours to do.
  if (IsGreyWithExtraSamples(info) && (narrowed || options.WantsRGB() || !ownCodec)) {
    // With 16-bit samples, a wish for RGB or 8 bits gives kReduced16Bit, and no wish gives
    // kLibrary with the depth kept. An 8-bit LZW page gives kLibrary. An 8-bit interleaved Adobe
    // Deflate page does not come here unless RGB is wanted, and ends in kRaw.
    return info.bitsPerSample == 16 && (narrowed || options.WantsRGB()) ? kReduced16Bit : kLibrary;
  }
  if (!KeepsColors(info, options)) return kRgba;
  // libtiff's RGBA has 8 bits a sample already, so it does the narrowing too, but it would lose
  // the inks of CMYK.
  if (narrowed) return cmyk ? kReduced16Bit : kRgba;
  if (ownCodec) return kRaw;
  // What is left has no codec of ours. 16-bit RGB in LZW goes to kLibrary at full depth, 8-bit RGB
  // in LZW to kRgba.
  return cmyk || info.bitsPerSample == 16 ? kLibrary : kRgba;
}

// Grey and alpha that the library modes deliver in 8-bit RGBA, as libtiff's conversion would.
bool SpreadsGreyToRgba(const TiffImageInfo& info) {
  // Grey that kLibrary keeps at 16 bits is not spread.
  return IsGreyWithExtraSamples(info) &&
         (info.mode == DecodeMode::kReduced16Bit ||
          (info.mode == DecodeMode::kLibrary && info.bitsPerSample == 8));
}

QUORColorSpace DeliveredColorSpace(const TiffImageInfo& info, const DecodeOptions& options) {
  if (info.mode == DecodeMode::kRgba || (info.mode == DecodeMode::kRaw && options.WantsRGB()) ||
      SpreadsGreyToRgba(info)) {
    return eQUORColorSpaceRGB;
  }
  if (info.photometric == PHOTOMETRIC_SEPARATED) return eQUORColorSpaceCMYK;
  return info.photometric == PHOTOMETRIC_MINISBLACK ? eQUORColorSpaceGrey : eQUORColorSpaceRGB;
}

PixelLayout DeliveredLayout(const TiffImageInfo& info, const DecodeOptions& options) {
  const QUORDimension size = info.grid.image;
  const uint32_t rgbComponents = info.HasAlpha() ? 4 : 3;
  if (info.mode == DecodeMode::kRgba) {
    // A pixel stays four bytes wide even without alpha; then only the first three count as
    // components.
    PixelLayout layout = PixelLayout::Packed(size, 4);
    layout.componentCount = rgbComponents;
    return layout;
  }
  const uint32_t depth = info.mode == DecodeMode::kReduced16Bit ? 8 : info.bitsPerSample;
  if (info.photometric == PHOTOMETRIC_SEPARATED) {
    return PixelLayout::Packed(size, kInkCount + HasFiveInkAndAlphaSamples(info), depth);
  }
  if ((options.WantsRGB() && info.mode == DecodeMode::kRaw) || SpreadsGreyToRgba(info)) {
    return PixelLayout::Packed(size, rgbComponents);
  }
  // Alpha takes a new sample only where the file has none: plain grey grows from 1 to 2 samples,
  // while grey with a stored alpha stays at 2.
  const bool alphaIsAdded = info.HasAlpha() && info.extraSamples == eQUORTransparencyNone;
  return PixelLayout::Packed(size, info.samplesPerPixel + alphaIsAdded, depth);
}

// The 3 is right for RGB and for YCbCr in JPEG, the only other photometrics that get past kRgba
// and so reach this from CheckReadable.
uint32_t ColorSampleCount(uint16_t photometric) {
  if (photometric == PHOTOMETRIC_SEPARATED) return kInkCount;
  return photometric == PHOTOMETRIC_MINISBLACK ? 1 : 3;
}

}  // namespace

TiffImageInfo AnalyzeDirectory(const InputFile& file, const DecodeOptions& options) {
  TiffImageInfo info = ReadStoredFields(file);
  // Alpha that the host asks for replaces the stored kind, so associated alpha is then reported as
  // plain.
  info.transparency = options.AddsAlpha() ? eQUORTransparencyAlpha : info.extraSamples;
  info.mode = ChooseMode(info, options);
  info.colorSpace = DeliveredColorSpace(info, options);
  info.layout = DeliveredLayout(info, options);
  return info;
}

uint32_t TiffImageInfo::DeliveredColorCount() const {
  if (colorSpace == eQUORColorSpaceCMYK) return kInkCount;
  return colorSpace == eQUORColorSpaceGrey ? 1 : 3;
}

void TiffImageInfo::CheckReadable() const {
  Require(!floatingPoint && !IsEmpty(grid.image) && !IsEmpty(grid.strile), eQUORErrorFailed);
  Require(!tiled || IsPlausibleStrile(grid.strile), eQUORErrorFailed);
  // JPEG data goes through our own engine or not at all.
  Require(compression != COMPRESSION_OJPEG && (!IsJpeg() || mode == DecodeMode::kRaw),
          eQUORErrorFailed);
  // The checks below matter only where samples are taken as stored; in kRgba libtiff interprets
  // them.
  if (mode == DecodeMode::kRgba) return;

  Require(bitsPerSample == 8 || bitsPerSample == 16, eQUORErrorUnsupportedBitDepth);
  const uint32_t alphaSamples = extraSamples != eQUORTransparencyNone;
  // CMYK with an alpha sample needs 4 + 1 = 5, so a file that declares extra samples but holds
  // only 4 in all is refused.
  Require(samplesPerPixel >= ColorSampleCount(photometric) + alphaSamples, eQUORErrorFailed);
}

bool TiffImageInfo::IsPlausibleStrile(QUORDimension size) const {
  // The last layers of a pyramid are far smaller than their tiles, so some size must always pass.
  constexpr uint64_t kHarmlessBits = uint64_t{8} * 64 * 1024 * 1024;
  // The 1 guards the division below against tags of 0. Dividing the limit, rather than multiplying
  // the area, keeps huge sides from overflowing 64 bits.
  const uint64_t bitsPerPixel = std::max<uint64_t>(uint64_t{samplesPerPixel} * bitsPerSample, 1);
  const uint64_t area = uint64_t{size.width} * size.height;
  // The limit is 64 MiB of samples. At 24 bits a pixel, striles of up to 22,369,621 pixels pass
  // whatever the image is; larger ones may have about four times the image's area.
  return area <= kHarmlessBits / bitsPerPixel ||
         area / 4 <= uint64_t{grid.image.width} * grid.image.height;
}

}  // namespace QUOR::Impl::Tiff
