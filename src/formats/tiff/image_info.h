#pragma once

// What a directory holds, and how the host's options make it be delivered.

#include "core/decode_options.h"
#include "formats/tiff/client_io.h"
#include "formats/tiff/strile_grid.h"

namespace QUOR::Impl::Tiff {

constexpr uint32_t kInkCount = 4;

enum class DecodeMode {
  kRgba,          // libtiff turns anything that it knows into four bytes a pixel.
  kLibrary,       // libtiff decompresses, and the samples keep their meaning.
  kReduced16Bit,  // The same, but only the high byte of each sample is delivered.
  kRaw,           // We decompress the strips or tiles ourselves, side by side.
};

struct TiffImageInfo {
  bool HasAlpha() const { return transparency != eQUORTransparencyNone; }
  // The delivered colours come first, and alpha, if any, right after them. Any further samples are
  // extra ones whose meaning the file does not give.
  uint32_t DeliveredColorCount() const;
  bool IsJpeg() const { return compression == COMPRESSION_JPEG; }
  bool IsBanding() const {
    return mode == DecodeMode::kRaw && photometric != PHOTOMETRIC_SEPARATED;
  }

  // Throws eQUORErrorFailed or eQUORErrorUnsupportedBitDepth unless the mode can read the page.
  void CheckReadable() const;
  // Whether a tile or a JPEG frame of this size may be decoded. Only the image is held to the
  // maximum dimensions, so a tiny one must not bring enormous striles in with it.
  bool IsPlausibleStrile(QUORDimension size) const;

  // As stored.
  StrileGrid grid;
  bool tiled = false;
  bool separatePlanes = false;
  bool floatingPoint = false;
  uint16_t compression = COMPRESSION_NONE;
  uint16_t photometric = PHOTOMETRIC_MINISWHITE;
  uint16_t bitsPerSample = 0;
  uint16_t samplesPerPixel = 0;
  QUORTransparencyType extraSamples = eQUORTransparencyNone;  // By the first of them.

  // As delivered.
  DecodeMode mode = DecodeMode::kRgba;
  PixelLayout layout;
  QUORColorSpace colorSpace = eQUORColorSpaceRGB;
  QUORTransparencyType transparency = eQUORTransparencyNone;
};

TiffImageInfo AnalyzeDirectory(const InputFile& file, const DecodeOptions& options);

}  // namespace QUOR::Impl::Tiff
