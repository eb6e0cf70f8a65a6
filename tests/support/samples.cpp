/*
 * Builds the catalogue of files to decode, using codecs and writers other than the library under
 * test, so that its decoder is not judged by its own encoder. Per format, a function returns named
 * files made from smooth or noisy pictures, with edges, tiles, strips and metadata chosen to reach
 * different parts of a decoder. Samples() puts them into one list on its first call and adds
 * format and name prefix. The metadata blocks at the end are shared by these files and by the
 * encoding recipes.
 */
#include "support/samples.h"

#include <zlib.h>

#include <algorithm>
#include <string_view>

#include "support/avif_files.h"
#include "support/bitmap_files.h"
#include "support/giflib.h"
#include "support/heif_files.h"
#include "support/icns_files.h"
#include "support/jpeg_files.h"
#include "support/libpng_judge.h"
#include "support/libtiff_judge.h"
#include "support/lmc_files.h"
#include "support/webp_files.h"

namespace QUOR::Test {
namespace {

using namespace std::string_view_literals;

// No side is a multiple of any block, and all suit every resampling method.
constexpr QUORDimension kTiny = {9, 7};
// Each side just exceeds 16, so a 4:2:0 JPEG needs two by two MCUs, of which the last has only 3
// columns and 1 row of real pixels.
constexpr QUORDimension kSmall = {19, 17};
constexpr QUORDimension kLarge = {520, 270};

struct Variant {
  std::string name;
  ByteVector file;
};
using Variants = std::vector<Variant>;

// `head` is a view so that it can contain zero bytes: literals with the sv suffix keep their full
// length, while a plain literal would end at its first zero. The inner copy returns the position
// behind the head, where the tail goes; after "Exif\0\0" that is offset 6.
ByteVector Joined(std::string_view head, const ByteVector& tail = {}) {
  ByteVector bytes(head.size() + tail.size());
  std::ranges::copy(tail, std::ranges::copy(head, bytes.begin()).out);
  return bytes;
}

// compressBound gives the room that suffices for the worst case. `size` goes in as that capacity
// and comes out as the length used, to which the buffer is then cut.
ByteVector Deflated(const ByteVector& bytes) {
  uLongf size = compressBound(bytes.size());
  ByteVector deflated(size);
  compress(deflated.data(), &size, bytes.data(), bytes.size());
  deflated.resize(size);
  return deflated;
}

ByteVector Jpeg(QUORDimension size, uint32_t components, const Libjpeg::WriteOptions& options) {
  return MakeJpeg(SmoothImage(size, components), options);
}

Variants JpegVariants() {
  // The number is that of the APPn marker. The ICC head counts its piece as 1 of 1, as the small
  // profile fits into one segment. In the last head \000 is written with three octal digits, the
  // most an escape takes, so that the 4 behind it stays a character.
  const std::vector<Libjpeg::Segment> metadata = {
      {0, Joined("JFIF\0\1\1\1\0\x60\0\x60\0\0"sv)},
      {1, Joined("Exif\0\0"sv, SampleExif())},
      {1, Joined("http://ns.adobe.com/xap/1.0/\0"sv, SampleXmp())},
      {2, Joined("ICC_PROFILE\0\1\1"sv, SampleIccProfile())},
      {13, Joined("Lumicraft 3.0\0004WIM\4\4\0\0\0\0\0\4IPTC"sv)}};
  // At 4:2:2 an MCU is 16 by 8 pixels, so the 19 by 17 picture has six, and an interval of 1 puts
  // a restart marker between each two neighbours.
  return {
      {"grey", Jpeg(kSmall, 1, {.optimize = true})},
      {"444_metadata", Jpeg(kSmall, 3, {.optimize = true, .segments = metadata})},
      {"420", Jpeg(kSmall, 3, {.sampling = {{2, 2}}})},
      {"422_restarts", Jpeg(kSmall, 3, {.sampling = {{2, 1}}, .restartInterval = 1})},
      {"cmyk", Jpeg(kSmall, 4, {.optimize = true})},
      {"scan_per_component", Jpeg(kSmall, 3, {.scans = {{{0}}, {{1}}, {{2}}}, .optimize = true})},
      {"progressive", Jpeg(kSmall, 3, {.sampling = {{2, 2}}, .progressive = true})},
      {"large", Jpeg(kLarge, 3, {.sampling = {{2, 2}}})},
      {"large_restarts", Jpeg(kLarge, 3, {.restartRows = 1})},
      {"large_progressive", Jpeg(kLarge, 3, {.progressive = true})}};
}

// The header stands first, and the end last.
ByteVector PngWith(const Image& image, const std::vector<PngChunk>& before,
                   const std::vector<PngChunk>& behind = {}) {
  std::vector<PngChunk> chunks = SplitPng(WriteWithLibpng(image));
  // Inserting at the second place keeps IHDR first and puts these chunks ahead of the image data,
  // where a palette must stand. The other list goes behind the data but before IEND.
  chunks.insert(chunks.begin() + 1, before.begin(), before.end());
  chunks.insert(chunks.end() - 1, behind.begin(), behind.end());
  return JoinPng(chunks);
}

// Grey samples become indices by a change of the colour type.
ByteVector IndexedPng() {
  // In IHDR, width and height take four bytes each and the bit depth one, so the colour type is at
  // offset 9.
  constexpr size_t kColorTypeOffset = 9;
  constexpr uint8_t kIndexed = 3;
  // Noise of 4 bits has values 0 to 15, and the palette has exactly 16 entries, so no index is out
  // of range. The tRNS chunk covers the first two entries; the others are opaque.
  std::vector<PngChunk> chunks = SplitPng(PngWith(
      NoiseImage(kSmall, 1, 4), {{"PLTE", NoiseImage({16, 1}, 3).bytes}, {"tRNS", {0, 128}}}));
  chunks[0].data[kColorTypeOffset] = kIndexed;
  return JoinPng(chunks);
}

Variants PngVariants() {
  const Image rgb = SmoothImage(kSmall, 3);
  // The iCCP head is a name, its closing zero and the compression method, with the deflated
  // profile behind. In "\3abc" the octal escape ends before the letter a; a hexadecimal one would
  // swallow the letters.
  const std::vector<PngChunk> metadata = {
      {"iCCP", Joined("profile\0\0"sv, Deflated(SampleIccProfile()))},
      {"pHYs", {0, 0, 11, 19, 0, 0, 11, 19, 1}},
      {"bKGD", {0, 1, 0, 2, 0, 3}},
      {"tEXt", Joined("Title\0Waves"sv)},
      {kSampleChunkName, Joined("\3abc"sv, Deflated(SampleXmp()))},
      {"eXIf", SampleExif()}};
  return {{"1_bit", WriteWithLibpng(NoiseImage(kSmall, 1, 1))},
          {"grey_alpha_16", WriteWithLibpng(SmoothImage(kSmall, 2, 16))},
          {"rgba_interlaced", WriteWithLibpng(SmoothImage(kSmall, 4), true)},
          {"indexed", IndexedPng()},
          {"metadata", PngWith(rgb, metadata)},
          {"trailing_exif", PngWith(rgb, {{"tRNS", {0, 1, 0, 2, 0, 3}}}, {{"eXIf", SampleExif()}})},
          {"large", WriteWithLibpng(SmoothImage(kLarge, 3))}};
}

// Folds noise into 0 to count - 1, for instance 200 to 8 when `count` is 16. `count` must not be
// zero. Other seeds give the frames of an animation different pictures.
Image Indices(QUORDimension size, uint32_t count, uint32_t seed = 1) {
  Image indices = NoiseImage(size, 1, 8, seed);
  for (uint8_t& index : indices.bytes) index %= count;
  return indices;
}

Variants GifVariants() {
  const GifPalette palette = MakeGifPalette(16);
  // The smaller frames lie within the 19 by 17 canvas: 9 by 8 at (3, 2) ends at (12, 10), and 7 by
  // 11 at (8, 5) ends at (15, 16). The second frame brings its own palette of 4, which its indices
  // respect; the last has no control block.
  const std::vector<GifPicture> frames = {
      {Indices(kSmall, 16), {0, 0}, GifControl{eQUORGifDisposalKeep, -1, 5}},
      {Indices({9, 8}, 4, 2),
       {3, 2},
       GifControl{eQUORGifDisposalRestorePrevious, 1, 6},
       MakeGifPalette(4)},
      {Indices({7, 11}, 16, 3), {8, 5}, GifControl{eQUORGifDisposalClear, 2, 7}, {}, true},
      {Indices({5, 5}, 16, 4), {1, 1}}};
  return {
      {"still", WriteWithGiflib({kSmall, palette, {{Indices(kSmall, 16)}}})},
      {"interlaced", WriteWithGiflib({kSmall, {}, {{Indices(kSmall, 16), {}, {}, palette, true}}})},
      {"animated", WriteWithGiflib({kSmall, palette, frames})},
      {"large", WriteWithGiflib({kLarge, palette, {{Indices(kLarge, 16)}}})}};
}

Variants TiffVariants() {
  using Libtiff::Page;
  const auto tiff = [](const Page& page) { return Libtiff::WithPiecesLast(Libtiff::Write(page)); };
  // An empty tile size gives strips instead of tiles.
  const auto jpeg = [](QUORDimension size, QUORDimension tile) -> Page {
    return {.image = SmoothImage(size, 3),
            .photometric = PHOTOMETRIC_YCBCR,
            .compression = COMPRESSION_JPEG,
            .tile = tile,
            .subsampling = {2, 2}};
  };
  const auto deflate = [](QUORDimension size, uint32_t rowsPerStrip) -> Page {
    return {.image = SmoothImage(size, 3),
            .compression = COMPRESSION_ADOBE_DEFLATE,
            .rowsPerStrip = rowsPerStrip,
            .predictor = PREDICTOR_HORIZONTAL};
  };
  const Page metadata = {
      .image = SmoothImage(kTiny, 3),
      .rowsPerStrip = 3,
      .blobs = {{TIFFTAG_ICCPROFILE, SampleIccProfile()}, {TIFFTAG_XMLPACKET, SampleXmp()}}};
  Page indexed = {NoiseImage(kTiny, 1, 4), PHOTOMETRIC_PALETTE, COMPRESSION_PACKBITS};
  // A TIFF colour map has 16-bit entries, 16 for each of red, green and blue. The factor 257
  // spreads a byte over the full range: 255 becomes 65535 and 128 becomes 32896.
  for (const uint8_t value : NoiseImage({16, 3}, 1).bytes) indexed.colorMap.push_back(value * 257);
  const Page fax = {NoiseImage(kTiny, 1, 1), PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4};
  const Page grey = {SmoothImage(kTiny, 1, 16), PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW};

  // Sizes leave a short last piece: 7 rows in strips of 2 end with a single row, 270 rows in
  // strips of 64 with 14, and tiles of 16 on a width of 17 with one column of pixels.
  return {{"pages", Libtiff::Write(std::vector{fax, indexed, deflate(kTiny, 7)})},
          {"fax", tiff(fax)},
          {"metadata", tiff(metadata)},
          {"lzw_alpha_tiles", tiff({.image = SmoothImage({17, 3}, 4),
                                    .compression = COMPRESSION_LZW,
                                    .tile = {16, 16},
                                    .extraSamples = {EXTRASAMPLE_ASSOCALPHA}})},
          {"cmyk_planes", tiff({.image = SmoothImage(kTiny, 4),
                                .photometric = PHOTOMETRIC_SEPARATED,
                                .rowsPerStrip = 4,
                                .separatePlanes = true})},
          {"grey_16_big_endian", Libtiff::Write(grey, Libtiff::ByteOrder::kBig)},
          {"deflate_strips", tiff(deflate(kTiny, 2))},
          {"jpeg_strips", tiff(jpeg(kSmall, {}))},
          {"jpeg_tiles", tiff(jpeg({19, 7}, {16, 16}))},
          {"large_deflate", tiff(deflate(kLarge, 64))},
          {"large_jpeg", tiff(jpeg(kLarge, {272, 144}))}};
}

Variants Numbered(const std::vector<ByteVector>& files) {
  Variants variants;
  // The name is the position in the list, from "0", so a file inserted in the middle renames those
  // behind it.
  for (const ByteVector& file : files) variants.push_back({std::to_string(variants.size()), file});
  return variants;
}

Variants WebPVariants() {
  // Chunk codes have four characters, hence the space in "XMP ".
  const std::vector<WebPChunk> metadata = {
      {"ICCP", SampleIccProfile()}, {"EXIF", SampleExif()}, {"XMP ", SampleXmp()}};
  return {{"lossy", MakeWebP(SmoothImage(kSmall, 3), false)},
          {"lossy_alpha_metadata", MakeWebP(SmoothImage(kTiny, 4), false, metadata)},
          {"lossless", MakeWebP(SmoothImage(kTiny, 4), true)},
          {"animated", RandomWebPAnimation(kTiny, 4, 1)}};
}

Variants AvifVariants() {
  return {{"420_xmp", MakeAVIF(SmoothImage(kSmall, 3), {.subsampled = true, .xmp = SampleXmp()})},
          {"alpha_10", MakeAVIF(SmoothImage(kTiny, 4), {.depth = 10})}};
}

Variants HeifVariants() {
  // Orientation 6 is a quarter turn in Exif, which swaps width and height; the sides of this
  // picture differ, so the swap shows.
  const HEIFSettings turned = {.exifOrientation = 6, .iccProfile = SampleIccProfile()};
  return {{"metadata", MakeHEIF(SmoothImage(kSmall, 3), turned)},
          {"alpha", MakeHEIF(SmoothImage(kTiny, 4))}};
}

}  // namespace

// Unlike recipes, the files themselves are made on the first call, large ones included; later
// calls return the same list.
const std::vector<Sample>& Samples() {
  static const std::vector<Sample> all = [] {
    std::vector<Sample> samples;
    const auto add = [&](QUORFormatCode format, const std::string& prefix, Variants variants) {
      for (Variant& variant : variants) {
        samples.push_back({format, prefix + "_" + variant.name, std::move(variant.file)});
      }
    };
    add(eQUORFormatJPEG, "jpeg", JpegVariants());
    add(eQUORFormatPNG, "png", PngVariants());
    add(eQUORFormatGIF, "gif", GifVariants());
    add(eQUORFormatTIFF, "tiff", TiffVariants());
    add(eQUORFormatBMP, "bmp", Numbered(SampleBmpFiles()));
    add(eQUORFormatICON, "ico", Numbered(SampleIconFiles()));
    add(eQUORFormatICNS, "icns", Numbered(SampleIcnsFiles()));
    add(eQUORFormatLMC, "lmc", Numbered(SampleLmcFiles()));
    add(eQUORFormatWEBP, "webp", WebPVariants());
    add(eQUORFormatAVIF, "avif", AvifVariants());
    add(eQUORFormatHEIF, "heif", HeifVariants());
    return samples;
  }();
  return all;
}

// The least that libpng takes for an RGB display profile, with noise where its tags would be.
ByteVector SampleIccProfile() {
  ByteVector profile = NoiseImage({256, 1}, 1).bytes;
  // Clears the header of 128 bytes and the four-byte tag count behind it, so the profile claims no
  // tags and the noise is never taken for one.
  std::fill_n(profile.begin(), 132, 0);
  // The size is a big-endian number in the first four bytes: 1 in the third byte makes 256, the
  // length of the block.
  profile[2] = 1;
  // Device class, colour space and connection space, four characters each, from offset 12. The
  // spaces are part of the codes.
  std::ranges::copy("mntrRGB XYZ "sv, &profile[12]);
  std::ranges::copy("acsp"sv, &profile[36]);
  return profile;
}

// A little-endian TIFF header and an empty directory.
ByteVector SampleExif() { return Joined("II*\0\x08\0\0\0\0\0\0\0\0\0"sv); }

// The text has no zero bytes, so a plain literal will do; its closing zero is not copied.
ByteVector SampleXmp() { return Joined("<x:xmpmeta xmlns:x='adobe:ns:meta/'/>"); }

}  // namespace QUOR::Test
