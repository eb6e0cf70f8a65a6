#include "formats/format_table.h"

#include <initializer_list>

#include "formats/avif/avif_decoder.h"
#include "formats/bmp/bmp_decoder.h"
#include "formats/gif/gif_decoder.h"
#include "formats/heif/heif_decoder.h"
#include "formats/icns/icns_decoder.h"
#include "formats/ico/icon_decoder.h"
#include "formats/jpeg/jpeg_decoder.h"
#include "formats/lmc/lmc_decoder.h"
#include "formats/png/png_decoder.h"
#include "formats/tiff/tiff_format.h"
#include "formats/webp/webp_decoder.h"

namespace QUOR::Impl {
namespace {

// The last is tried first. That matters only to a file that fits two rows: one with the brands of
// both is AVIF rather than HEIF, and an ftyp box of 256 or 512 bytes is not taken for an icon.
const std::initializer_list<const DecoderFormat*> kFormats = {
    &kPngFormat,  &kBmpFormat,  &kIcnsFormat, &kIconFormat, &kLmcFormat, &kGifFormat,
    &kTiffFormat, &kWebPFormat, &kHEIFFormat, &kAVIFFormat, &kJpegFormat};

}  // namespace

std::span<const DecoderFormat* const> AllDecoderFormats() { return kFormats; }

const DecoderFormat* FindDecoderFormat(QUORFormatType format) {
  if (format == eQUORFormatICO || format == eQUORFormatCUR) format = eQUORFormatICON;
  for (const DecoderFormat* row : kFormats) {
    if (row->code == format.code) return row;
  }
  return nullptr;
}

}  // namespace QUOR::Impl
